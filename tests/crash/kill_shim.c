/* A preloaded library for the kill tests: it counts the calls that change
 * files (writes to regular files, truncations, renames and removals) and,
 * at the call numbered LAWDESK_KILL_AT, kills the process with SIGKILL,
 * as a power cut or a kill -9 would end it there.  A write of more than one
 * page is first done in part (its first whole pages): a kill can leave such
 * a write half done; a smaller write, a truncation, a rename or a removal
 * is killed before it happens.  LAWDESK_COUNT_TO names a file that takes
 * the number of calls counted when the process ends normally.
 *
 *   LD_PRELOAD=libkill_shim.so LAWDESK_KILL_AT=123 crash-month run DIR
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long calls = 0;
static long kill_at = -1;
static int ready = 0;

static void setup(void) {
  if (ready) return;
  ready = 1;
  const char* at = getenv("LAWDESK_KILL_AT");
  if (at != NULL) kill_at = atol(at);
}

static int regular(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

/* One more call; true when it is the one to be killed at. */
static int hit(void) {
  setup();
  ++calls;
  return calls == kill_at;
}

static void die(void) {
  kill(getpid(), SIGKILL);
  for (;;) pause();
}

#define REAL(name)                              \
  static __typeof__(&name) real_##name = NULL; \
  if (real_##name == NULL) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

/* The part of a write a kill can leave: its first whole pages. */
static size_t part(size_t n) {
  return n > 4096 ? (n / 2) & ~(size_t)4095 : 0;
}

ssize_t write(int fd, const void* buf, size_t n) {
  REAL(write);
  if (regular(fd) && hit()) {
    if (part(n) > 0) real_write(fd, buf, part(n));
    die();
  }
  return real_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  REAL(pwrite);
  if (regular(fd) && hit()) {
    if (part(n) > 0) real_pwrite(fd, buf, part(n), at);
    die();
  }
  return real_pwrite(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
  REAL(pwrite64);
  if (regular(fd) && hit()) {
    if (part(n) > 0) real_pwrite64(fd, buf, part(n), at);
    die();
  }
  return real_pwrite64(fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  REAL(writev);
  if (regular(fd) && hit()) die();
  return real_writev(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t at) {
  REAL(pwritev);
  if (regular(fd) && hit()) die();
  return real_pwritev(fd, iov, count, at);
}

int ftruncate(int fd, off_t length) {
  REAL(ftruncate);
  if (hit()) die();
  return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off_t length) {
  REAL(ftruncate64);
  if (hit()) die();
  return real_ftruncate64(fd, length);
}

int truncate(const char* path, off_t length) {
  REAL(truncate);
  if (hit()) die();
  return real_truncate(path, length);
}

int rename(const char* from, const char* to) {
  REAL(rename);
  if (hit()) die();
  return real_rename(from, to);
}

int renameat(int fd1, const char* from, int fd2, const char* to) {
  REAL(renameat);
  if (hit()) die();
  return real_renameat(fd1, from, fd2, to);
}

int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
  REAL(renameat2);
  if (hit()) die();
  return real_renameat2(fd1, from, fd2, to, flags);
}

int unlink(const char* path) {
  REAL(unlink);
  if (hit()) die();
  return real_unlink(path);
}

int unlinkat(int fd, const char* path, int flags) {
  REAL(unlinkat);
  if (hit()) die();
  return real_unlinkat(fd, path, flags);
}

int remove(const char* path) {
  REAL(remove);
  if (hit()) die();
  return real_remove(path);
}

/* The count, for the run that was not killed. */
__attribute__((destructor)) static void tell_count(void) {
  const char* to = getenv("LAWDESK_COUNT_TO");
  if (to == NULL) return;
  char text[32];
  int len = snprintf(text, sizeof text, "%ld\n", calls);
  int fd = (int)syscall(SYS_openat, AT_FDCWD, to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  syscall(SYS_write, fd, text, (size_t)len);
  syscall(SYS_close, fd);
}
