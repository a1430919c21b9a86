/* A preloaded library for the kill tests: it counts the calls that change
 * files or make them durable (writes to regular files, truncations, syncs,
 * renames, hard links and removals) and, at the call numbered LAWDESK_KILL_AT, kills
 * the process with SIGKILL, as a kill -9 would end it there.  A write of
 * more than one page is first done in part (its first whole pages): a kill
 * can leave such a write half done; a smaller write, a truncation, a sync,
 * a rename, a link or a removal is killed before it happens.  LAWDESK_COUNT_TO
 * names a file that takes the number of calls counted when the process
 * ends normally; lawdesk_kill_shim_calls() gives the count so far.
 *
 * With LAWDESK_POWER_DIR the kill is a power cut: every file under that
 * folder that the process changed is first put back to its content at its
 * last fsync or fdatasync (its content when the process first changed it,
 * when it was never synced since; empty for a file the process made).
 * Renames, removals and new names count as durable, as a journalling file
 * system keeps them in order; only file contents are lost.  The contents
 * are kept in LAWDESK_POWER_SHADOW (a folder of the test's).
 *
 *   LD_PRELOAD=libkill_shim.so LAWDESK_KILL_AT=123 crash-month run DIR
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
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

#define REAL(name)                             \
  static __typeof__(&name) real_##name = NULL; \
  if (real_##name == NULL) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

/* ---- The power cut: each changed file's content at its last sync. */

#define MAX_FILES 1024

struct durable {
  dev_t dev;
  ino_t ino;
  int dirty; /* changed since the content kept */
};
static struct durable files[MAX_FILES];
static int nfiles = 0;
static int power_ready = 0;
static const char* power_dir = NULL;
static const char* shadow = NULL;

static int power(void) {
  if (!power_ready) {
    power_ready = 1;
    power_dir = getenv("LAWDESK_POWER_DIR");
    shadow = getenv("LAWDESK_POWER_SHADOW");
    if (shadow == NULL) power_dir = NULL;
  }
  return power_dir != NULL;
}

static void shadow_path(char* out, size_t size, dev_t dev, ino_t ino) {
  snprintf(out, size, "%s/%lx-%lx", shadow, (unsigned long)dev, (unsigned long)ino);
}

/* Copies all of `from` to `to` with raw system calls (neither counted nor
 * watched); `to` is cut to what was copied. */
static void copy_fd(int from, int to) {
  char buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = (ssize_t)syscall(SYS_pread64, from, buf, sizeof buf, at);
    if (n <= 0) break;
    syscall(SYS_pwrite64, to, buf, (size_t)n, at);
    at += n;
  }
  syscall(SYS_ftruncate, to, at);
}

static struct durable* find(dev_t dev, ino_t ino) {
  for (int i = 0; i < nfiles; ++i)
    if (files[i].dev == dev && files[i].ino == ino) return &files[i];
  return NULL;
}

/* The file's content now kept as its durable one. */
static void keep(int fd, const struct stat* st) {
  char path[4096];
  shadow_path(path, sizeof path, st->st_dev, st->st_ino);
  int to = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (to < 0) return;
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  int from = (int)syscall(SYS_openat, AT_FDCWD, self, O_RDONLY | O_CLOEXEC);
  if (from >= 0) {
    copy_fd(from, to);
    syscall(SYS_close, from);
  }
  syscall(SYS_close, to);
}

/* Before a change to the file of `fd`: the first change keeps what the
 * file held, which is durable as far as this process knows. */
static void changing_fd(int fd) {
  if (!power()) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  struct durable* d = find(st.st_dev, st.st_ino);
  if (d == NULL) {
    if (nfiles == MAX_FILES) return;
    d = &files[nfiles++];
    d->dev = st.st_dev;
    d->ino = st.st_ino;
    keep(fd, &st);
  }
  d->dirty = 1;
}

static void changing_path(const char* path) {
  if (!power()) return;
  int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  changing_fd(fd);
  syscall(SYS_close, fd);
}

/* A name about to be removed or replaced: its inode, once it has no other
 * name, may come back as a new file's, which must not take its content. */
static void forgetting(const char* path) {
  if (!power()) return;
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) return;
  struct durable* d = find(st.st_dev, st.st_ino);
  if (d == NULL) return;
  *d = files[--nfiles];
}

static void synced(int fd) {
  if (!power()) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  struct durable* d = find(st.st_dev, st.st_ino);
  if (d == NULL || !d->dirty) return;
  keep(fd, &st);
  d->dirty = 0;
}

/* Every changed file under `dir` put back to its kept content. */
static void put_back(const char* dir, int depth) {
  DIR* d = opendir(dir);
  if (d == NULL) return;
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
    struct stat st;
    if (lstat(path, &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth < 3) put_back(path, depth + 1);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    struct durable* f = find(st.st_dev, st.st_ino);
    if (f == NULL || !f->dirty) continue;
    char kept[4096];
    shadow_path(kept, sizeof kept, st.st_dev, st.st_ino);
    int from = (int)syscall(SYS_openat, AT_FDCWD, kept, O_RDONLY | O_CLOEXEC);
    int to = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CLOEXEC);
    if (from >= 0 && to >= 0) copy_fd(from, to);
    if (from >= 0) syscall(SYS_close, from);
    if (to >= 0) syscall(SYS_close, to);
  }
  closedir(d);
}

static void die(void) {
  if (power()) put_back(power_dir, 0);
  kill(getpid(), SIGKILL);
  for (;;) pause();
}

/* A file opened to be cut to nothing is changed by the open. */
static int opening(int flags) {
  return (flags & O_TRUNC) != 0;
}

int open(const char* path, int flags, ...) {
  REAL(open);
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  if (opening(flags)) changing_path(path);
  return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  REAL(open64);
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  if (opening(flags)) changing_path(path);
  return real_open64(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  REAL(openat);
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  if (opening(flags) && dirfd == AT_FDCWD) changing_path(path);
  return real_openat(dirfd, path, flags, mode);
}

int fsync(int fd) {
  REAL(fsync);
  if (regular(fd) && hit()) die();
  int rc = real_fsync(fd);
  if (rc == 0) synced(fd);
  return rc;
}

int fdatasync(int fd) {
  REAL(fdatasync);
  if (regular(fd) && hit()) die();
  int rc = real_fdatasync(fd);
  if (rc == 0) synced(fd);
  return rc;
}

/* The part of a write a kill can leave: its first whole pages. */
/* LAWDESK_STOP_WRITING=SFILE_NMBR.NTX:1 - before its first write to a file
 * of that name (any folder, any case) the process stops itself (SIGSTOP),
 * holding what it holds, for a test to see the other desks wait on it and
 * to kill it there with kill -9.  Writes are not counted for it. */
static void stop_point(int fd) {
  static int stop_ready = 0;
  static char name[256];
  static long stop_at = -1, seen = 0;
  if (!stop_ready) {
    stop_ready = 1;
    const char* s = getenv("LAWDESK_STOP_WRITING");
    const char* colon = s != NULL ? strrchr(s, ':') : NULL;
    if (colon != NULL && colon - s < (long)sizeof name) {
      memcpy(name, s, (size_t)(colon - s));
      name[colon - s] = 0;
      stop_at = atol(colon + 1);
    }
  }
  if (stop_at < 0 || seen >= stop_at) return;
  char self[64], path[4096];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(self, path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = 0;
  const char* base = strrchr(path, '/');
  base = base != NULL ? base + 1 : path;
  if (strcasecmp(base, name) == 0 && ++seen == stop_at) raise(SIGSTOP);
}

static size_t part(size_t n) {
  return n > 4096 ? (n / 2) & ~(size_t)4095 : 0;
}

ssize_t write(int fd, const void* buf, size_t n) {
  REAL(write);
  stop_point(fd);
  if (regular(fd) && hit()) {
    changing_fd(fd);
    if (part(n) > 0) real_write(fd, buf, part(n));
    die();
  }
  changing_fd(fd);
  return real_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  REAL(pwrite);
  stop_point(fd);
  if (regular(fd) && hit()) {
    changing_fd(fd);
    if (part(n) > 0) real_pwrite(fd, buf, part(n), at);
    die();
  }
  changing_fd(fd);
  return real_pwrite(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
  REAL(pwrite64);
  stop_point(fd);
  if (regular(fd) && hit()) {
    changing_fd(fd);
    if (part(n) > 0) real_pwrite64(fd, buf, part(n), at);
    die();
  }
  changing_fd(fd);
  return real_pwrite64(fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  REAL(writev);
  if (regular(fd) && hit()) die();
  changing_fd(fd);
  return real_writev(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t at) {
  REAL(pwritev);
  if (regular(fd) && hit()) die();
  changing_fd(fd);
  return real_pwritev(fd, iov, count, at);
}

int ftruncate(int fd, off_t length) {
  REAL(ftruncate);
  if (hit()) die();
  changing_fd(fd);
  return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off_t length) {
  REAL(ftruncate64);
  if (hit()) die();
  changing_fd(fd);
  return real_ftruncate64(fd, length);
}

int truncate(const char* path, off_t length) {
  REAL(truncate);
  if (hit()) die();
  changing_path(path);
  return real_truncate(path, length);
}

int rename(const char* from, const char* to) {
  REAL(rename);
  if (hit()) die();
  forgetting(to);
  return real_rename(from, to);
}

int renameat(int fd1, const char* from, int fd2, const char* to) {
  REAL(renameat);
  if (hit()) die();
  if (fd2 == AT_FDCWD) forgetting(to);
  return real_renameat(fd1, from, fd2, to);
}

int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
  REAL(renameat2);
  if (hit()) die();
  if (fd2 == AT_FDCWD) forgetting(to);
  return real_renameat2(fd1, from, fd2, to, flags);
}

int link(const char* from, const char* to) {
  REAL(link);
  if (hit()) die();
  return real_link(from, to);
}

int linkat(int fd1, const char* from, int fd2, const char* to, int flags) {
  REAL(linkat);
  if (hit()) die();
  return real_linkat(fd1, from, fd2, to, flags);
}

int unlink(const char* path) {
  REAL(unlink);
  if (hit()) die();
  forgetting(path);
  return real_unlink(path);
}

int unlinkat(int fd, const char* path, int flags) {
  REAL(unlinkat);
  if (hit()) die();
  if (fd == AT_FDCWD) forgetting(path);
  return real_unlinkat(fd, path, flags);
}

int remove(const char* path) {
  REAL(remove);
  if (hit()) die();
  forgetting(path);
  return real_remove(path);
}

/* The calls counted so far, for the program to note where each of its
 * steps ends (crash-month looks it up; without the shim it is not there). */
__attribute__((visibility("default"))) long lawdesk_kill_shim_calls(void) {
  return calls;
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
