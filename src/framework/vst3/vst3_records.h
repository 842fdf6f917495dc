// The VST3 factory's records (PFactoryInfo, PClassInfo, PClassInfo2, PClassInfoW) filled from a
// plug-in identity, and the UTF-8 / UTF-16 conversions of the VST3 string fields.
#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "framework/plugin.h"

namespace tw::framework::vst3 {

// The class id as hosts receive it and createInstance compares it: on this platform the SDK's
// TUID layout keeps the 16 bytes in text order.
void class_id_tuid(const PluginIdentity& identity, Steinberg::TUID out);

// The subcategories joined with '|'.
std::string joined_subcategories(const PluginIdentity& identity);

// Each fills the record (zeroed first) for class index 0: kResultOk; any other index:
// kInvalidArgument and the record untouched; a null record: kInvalidArgument.
Steinberg::tresult fill_factory_info(const PluginIdentity& identity, Steinberg::PFactoryInfo* info);
Steinberg::tresult fill_class_info(const PluginIdentity& identity, Steinberg::int32 index,
                                   Steinberg::PClassInfo* info);
Steinberg::tresult fill_class_info2(const PluginIdentity& identity, Steinberg::int32 index,
                                    Steinberg::PClassInfo2* info);
Steinberg::tresult fill_class_info_unicode(const PluginIdentity& identity, Steinberg::int32 index,
                                           Steinberg::PClassInfoW* info);

// Copies text into a fixed 8-bit field, cut to its width less one and NUL-terminated.
void copy_ascii(char* dst, std::size_t width, std::string_view text);
// Copies UTF-8 text into a fixed UTF-16 field, cut to its width less one unit and terminated.
void copy_utf16(char16_t* dst, std::size_t width, std::string_view utf8);
// A NUL-terminated UTF-16 text (at most max_units units read) as UTF-8; nothing when the text is
// no valid UTF-16 (an unpaired surrogate).
std::optional<std::string> utf16_to_utf8(const char16_t* text, std::size_t max_units = 4096);

}  // namespace tw::framework::vst3
