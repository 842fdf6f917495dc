// The test host's VST3 context: the host application and the messages it makes.
#include "hostlib/vst3_host_context.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tw::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Compares two interface IDs byte for byte; createInstance uses it to match both of its arguments.
bool same(const TUID a, const TUID b) {
  return FUnknownPrivate::iidEqual(a, b);
}

// Heap objects handed to the plug-in: the last release deletes them.
#define TW_HEAP_REFCOUNT                 \
  uint32 PLUGIN_API addRef() override {  \
    return ++refs_;                      \
  }                                      \
  uint32 PLUGIN_API release() override { \
    const uint32 left = --refs_;         \
    if (left == 0) delete this;          \
    return left;                         \
  }                                      \
  std::atomic<uint32> refs_{1};

// Values are kept per attribute ID, and each ID holds one value of one kind. Setting an ID again
// replaces both the value and its kind. A getter that asks for another kind than the one stored
// returns kResultFalse.
class AttributeList final : public IAttributeList {
 public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    return answer_query(this, iid, IAttributeList_iid, obj);
  }
  TW_HEAP_REFCOUNT

  tresult PLUGIN_API setInt(AttrID id, int64 value) override { return set(id, value); }
  tresult PLUGIN_API getInt(AttrID id, int64& value) override { return get(id, value); }
  tresult PLUGIN_API setFloat(AttrID id, double value) override { return set(id, value); }
  tresult PLUGIN_API getFloat(AttrID id, double& value) override { return get(id, value); }
  tresult PLUGIN_API setString(AttrID id, const TChar* string) override {
    if (!string) return kInvalidArgument;
    return set(id, std::u16string(reinterpret_cast<const char16_t*>(string)));
  }
  // Copies as much as fits and always ends with a terminator. Example: size_in_bytes 8 gives room
  // 4, so a 10-character value comes back as its first 3 characters plus 0. A buffer under two
  // bytes has no room and fails.
  tresult PLUGIN_API getString(AttrID id, TChar* string, uint32 size_in_bytes) override {
    std::u16string s;
    if (!string || get(id, s) != kResultOk) return kResultFalse;
    const size_t room = size_in_bytes / sizeof(TChar);
    if (room == 0) return kResultFalse;
    const size_t n = std::min(s.size(), room - 1);
    std::memcpy(string, s.data(), n * sizeof(TChar));
    string[n] = 0;
    return kResultOk;
  }
  tresult PLUGIN_API setBinary(AttrID id, const void* data, uint32 size_in_bytes) override {
    // A null pointer with size 0 is accepted and stores an empty byte vector.
    if (!data && size_in_bytes) return kInvalidArgument;
    const auto* bytes = static_cast<const uint8_t*>(data);
    return set(id, std::vector<uint8_t>(bytes, bytes + size_in_bytes));
  }
  tresult PLUGIN_API getBinary(AttrID id, const void*& data, uint32& size_in_bytes) override {
    const auto it = values_.find(id ? id : "");
    const auto* bytes = it == values_.end() ? nullptr : std::get_if<Bytes>(&it->second);
    if (!bytes) return kResultFalse;
    // The pointer refers to the list's own storage. It stays valid only until this ID is set again
    // or the list is deleted.
    data = bytes->data();
    size_in_bytes = static_cast<uint32>(bytes->size());
    return kResultOk;
  }

 private:
  using Bytes = std::vector<uint8_t>;
  using Value = std::variant<int64, double, std::u16string, Bytes>;
  // The destructor is private, so the list can only be destroyed by the last release() dropping
  // the count to zero.
  ~AttributeList() = default;

  template <class T>
  tresult set(AttrID id, T value) {
    if (!id) return kInvalidArgument;
    values_[id] = std::move(value);
    return kResultOk;
  }
  template <class T>
  tresult get(AttrID id, T& out) const {
    const auto it = values_.find(id ? id : "");
    // When the ID is missing or holds another kind, `out` is left unchanged.
    if (it == values_.end() || !std::holds_alternative<T>(it->second)) return kResultFalse;
    out = std::get<T>(it->second);
    return kResultOk;
  }

  // Keys are std::string copies, so the plug-in's AttrID pointer need not outlive the call.
  std::map<std::string, Value> values_;
};

class Message final : public IMessage {
 public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    return answer_query(this, iid, IMessage_iid, obj);
  }
  TW_HEAP_REFCOUNT

  FIDString PLUGIN_API getMessageID() override { return id_.c_str(); }
  void PLUGIN_API setMessageID(FIDString id) override { id_ = id ? id : ""; }
  // Returns the list without addRef. The message keeps its one reference and releases it in its
  // destructor.
  IAttributeList* PLUGIN_API getAttributes() override { return attributes_; }

 private:
  ~Message() { attributes_->release(); }
  std::string id_;
  IAttributeList* attributes_ = new AttributeList;
};

}  // namespace

tresult PLUGIN_API Vst3HostApplication::queryInterface(const TUID iid, void** obj) {
  return answer_query(this, iid, IHostApplication_iid, obj);
}

// Writes 20 characters plus a terminator, well within the 128 TChars of a String128.
tresult PLUGIN_API Vst3HostApplication::getName(String128 name) {
  const std::u16string text = to_utf16("tracewinder-testhost");
  std::memcpy(name, text.c_str(), (text.size() + 1) * sizeof(TChar));
  return kResultOk;
}

// Succeeds only when cid and iid name the same supported interface. Otherwise *obj stays null and
// kNoInterface is returned. The new object starts with one reference, and that reference belongs
// to the caller.
tresult PLUGIN_API Vst3HostApplication::createInstance(TUID cid, TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (same(cid, IMessage_iid) && same(iid, IMessage_iid)) {
    *obj = static_cast<IMessage*>(new Message);
    return kResultOk;
  }
  if (same(cid, IAttributeList_iid) && same(iid, IAttributeList_iid)) {
    *obj = static_cast<IAttributeList*>(new AttributeList);
    return kResultOk;
  }
  return kNoInterface;
}

}  // namespace tw::host
