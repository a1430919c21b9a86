// The picture masks: a mask and a value from any bytes (the mask up to the
// first line break, the value after it), shown as text and as a number.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/decimal.h"
#include "base/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t cut = in.find('\n');
  const std::string_view picture = in.substr(0, cut);
  const std::string_view value = cut == std::string_view::npos ? "" : in.substr(cut + 1);
  (void)base::Picture::parse(picture);
  (void)base::transform(value, picture);
  if (base::picture_width(picture) < 0 || base::picture_decimals(picture) < 0) __builtin_trap();
  if (auto number = base::Decimal::parse(value)) (void)base::transform(*number, picture);
  return 0;
}
