// The VST3 factory records and the string conversions they need.
#include "framework/vst3/vst3_records.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tw::framework::vst3 {

using namespace Steinberg;

namespace {

// What the records say of the wrapper itself: the class works in simple mode and is not
// distributable, any number of instances, texts in UTF-16, and the SDK version it follows.
constexpr uint32 class_flags = Vst::kSimpleModeSupported;
constexpr int32 cardinality = PClassInfo::kManyInstances;
constexpr int32 factory_flags = PFactoryInfo::kUnicode;
// Written only into sdkVersion of PClassInfo2 and PClassInfoW, since PClassInfo has no such field.
constexpr const char* sdk_version = "VST 3.6.14";

}  // namespace

// Copies exactly 16 bytes, unchanged and unswapped, so vst3_class_id must hold at least 16.
void class_id_tuid(const PluginIdentity& identity, TUID out) {
  std::memcpy(out, identity.vst3_class_id.data(), 16);
}

// For example, {"Fx", "Delay"} gives "Fx|Delay", and an empty list gives "". A '|' is added only
// once s is non-empty, so leading empty items vanish: {"", "Fx"} gives "Fx".
std::string joined_subcategories(const PluginIdentity& identity) {
  std::string s;
  for (const auto& c : identity.vst3_subcategories) {
    if (!s.empty()) s += '|';
    s += c;
  }
  return s;
}

// A width of zero leaves no room even for the NUL, so nothing is written. With width 4, "Hello"
// becomes "Hel" plus NUL. Bytes are copied as they are, so a multi-byte UTF-8 character can be cut
// in the middle.
void copy_ascii(char* dst, std::size_t width, std::string_view text) {
  if (width == 0) return;
  const std::size_t n = std::min(text.size(), width - 1);
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

namespace {

// Decodes one code point of UTF-8; an invalid sequence gives U+FFFD and consumes one byte.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  // The caller must keep i < s.size(). Only the continuation bytes are bounds-checked, through
  // cont. For example, C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  auto at = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F);
  };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // A lead byte of C0 or C1 could only encode an overlong form of ASCII, so it is rejected.
  if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && cont(1)) {
    const char32_t c = (static_cast<char32_t>(b0 & 0x1F) << 6) | at(1);
    i += 2;
    return c;
  }
  if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    const char32_t c = (static_cast<char32_t>(b0 & 0x0F) << 12) | (at(1) << 6) | at(2);
    // Rejects overlong forms below U+0800 and the surrogate range, which UTF-8 must not carry.
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
      i += 3;
      return c;
    }
  }
  if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    const char32_t c =
        (static_cast<char32_t>(b0 & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
    // Rejects overlong forms below U+10000 and anything above U+10FFFF.
    if (c >= 0x10000 && c <= 0x10FFFF) {
      i += 4;
      return c;
    }
  }
  // Consuming only the bad lead byte means each following stray continuation byte is read again
  // and becomes its own U+FFFD.
  ++i;
  return 0xFFFD;
}

}  // namespace

void copy_utf16(char16_t* dst, std::size_t width, std::string_view utf8) {
  if (width == 0) return;
  std::size_t out = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = next_code_point(utf8, i);
    if (c >= 0x10000) {
      // With width 4 there is room for 3 units. After "ab", out is 2, and a pair needs out + 2 = 4
      // > 3, so the result stays "ab".
      if (out + 2 > width - 1) break;  // never split a surrogate pair
      // U+1F600 gives v = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is
      // 0xDC00 + 0x200 = 0xDE00.
      const char32_t v = c - 0x10000;
      dst[out++] = static_cast<char16_t>(0xD800 + (v >> 10));
      dst[out++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      // Running out of room ends the copy. A shorter character later in the text is not squeezed
      // in after a longer one that did not fit.
      if (out + 1 > width - 1) break;
      dst[out++] = static_cast<char16_t>(c);
    }
  }
  // out never passes width - 1, so the terminator always lands inside the field.
  dst[out] = 0;
}

std::optional<std::string> utf16_to_utf8(const char16_t* text, std::size_t max_units) {
  std::string out;
  for (std::size_t i = 0; i < max_units && text[i] != 0; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate in the last readable unit has no partner and fails like any other
      // unpaired one.
      const char32_t lo = i + 1 < max_units ? text[i + 1] : 0;
      if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    // The loop stops at a NUL unit, so the UTF-8 result never contains a NUL byte.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

tresult fill_factory_info(const PluginIdentity& identity, PFactoryInfo* info) {
  if (!info) return kInvalidArgument;
  // Zeroing first leaves every field that is not set below at zero, including the tails of the
  // strings.
  std::memset(static_cast<void*>(info), 0, sizeof *info);
  copy_ascii(info->vendor, sizeof info->vendor, identity.vendor);
  copy_ascii(info->url, sizeof info->url, identity.url);
  copy_ascii(info->email, sizeof info->email, identity.email);
  info->flags = factory_flags;
  return kResultOk;
}

namespace {

// A text into a fixed record field: 8-bit fields take ASCII, 16-bit fields UTF-16.
template <std::size_t N>
void put(char8 (&field)[N], const std::string& text) {
  copy_ascii(field, N, text);
}
template <std::size_t N>
void put(char16 (&field)[N], const std::string& text) {
  // N counts UTF-16 units, not bytes, which is the width copy_utf16 expects.
  copy_utf16(reinterpret_cast<char16_t*>(field), N, text);
}

// PClassInfo holds the first four fields; PClassInfo2 and PClassInfoW add the rest, with
// name, vendor and versions 8-bit or UTF-16 according to the record.
template <class Info>
tresult fill_class_record(const PluginIdentity& identity, int32 index, Info* info) {
  // The check comes before the memset, so a wrong index leaves the record untouched. Only class 0
  // exists.
  if (!info || index != 0) return kInvalidArgument;
  std::memset(static_cast<void*>(info), 0, sizeof *info);
  class_id_tuid(identity, info->cid);
  info->cardinality = cardinality;
  put(info->category, identity.vst3_category);
  put(info->name, identity.name);
  // PClassInfo lacks these fields, so the branch has to be discarded at compile time for that
  // record type to compile at all.
  if constexpr (!std::is_same_v<Info, PClassInfo>) {
    info->classFlags = class_flags;
    put(info->subCategories, joined_subcategories(identity));
    put(info->vendor, identity.vendor);
    put(info->version, identity.version);
    put(info->sdkVersion, sdk_version);
  }
  return kResultOk;
}

}  // namespace

// Each of the three entry points is the same template, instantiated for one record type.
tresult fill_class_info(const PluginIdentity& identity, int32 index, PClassInfo* info) {
  return fill_class_record(identity, index, info);
}

tresult fill_class_info2(const PluginIdentity& identity, int32 index, PClassInfo2* info) {
  return fill_class_record(identity, index, info);
}

tresult fill_class_info_unicode(const PluginIdentity& identity, int32 index, PClassInfoW* info) {
  return fill_class_record(identity, index, info);
}

}  // namespace tw::framework::vst3
