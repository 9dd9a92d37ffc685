// The browser's KeyValueStore: one IndexedDB database per store path, read whole into memory
// before main (key_value_store_pre.js), reads served from that copy, each write one readwrite
// transaction issued at once, in call order (key_value_store.js).
//
// A transaction cannot complete before the call that issues it returns, so on the web a write
// that returns true has been handed to IndexedDB, with every write kept before it, in one
// transaction; it is durable once that commits, shortly after. HasUnsavedWrites() is true until
// then. A transaction that fails after its write returned (a full quota, an abort) is noticed at
// the store's next call: its keys are kept with their current values, logged, and written again
// first with the next write, as a refused write is on the desktop. A write that cannot be issued
// at all returns false and is kept the same way. When the page is hidden, what is kept is issued
// and committed at once (tessera_kv_flush_kept).
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/kept_writes.h"
#include "platform/storage/storage.h"

// A block from malloc handed over by the page's side; the receiver frees it.
struct TesseraKvBytes {
  std::uint8_t* data;
  std::uint32_t size;
};

extern "C" {
int tessera_kv_open(const char* name, std::size_t nameSize, TesseraKvBytes* out);
int tessera_kv_write(int handle, const std::uint8_t* ops, std::size_t size, TesseraKvBytes* out);
int tessera_kv_poll(int handle, int id, TesseraKvBytes* out);
void tessera_kv_close(int handle);
}

namespace platform {
namespace {

constexpr const char* kWebStorePrefix = "tessera:";

enum WebOp : std::uint8_t { kOpInt = 0, kOpString = 1, kOpErase = 2, kOpEraseAll = 3 };
enum WebPoll : int { kPollRunning = 0, kPollCommitted = 1, kPollFailed = 2 };

// Takes a block from the page's side: its bytes, the block freed.
std::string TakeBytes(TesseraKvBytes& bytes) {
  std::string out(reinterpret_cast<const char*>(bytes.data), bytes.size);
  std::free(bytes.data);
  bytes = {nullptr, 0};
  return out;
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutBytes(std::string& out, const std::string& bytes) {
  PutU32(out, static_cast<std::uint32_t>(bytes.size()));
  out += bytes;
}

// Reads the page's encoding of a database's entries (see TesseraKv.encode).
class WebEntriesReader {
 public:
  explicit WebEntriesReader(const std::string& bytes) : bytes_(bytes) {}

  bool Read(std::map<std::string, StoredValue>& entries, std::uint32_t& ignored) {
    std::uint32_t count = 0;
    if (!U32(count) || !U32(ignored)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t kind = 0;
      std::string key;
      if (!U8(kind) || !Bytes(key)) return false;
      if (kind == kOpInt) {
        std::uint32_t number = 0;
        if (!U32(number)) return false;
        entries[key] = StoredValue::Int(static_cast<std::int32_t>(number));
      } else {
        std::string text;
        if (!Bytes(text)) return false;
        entries[key] = StoredValue::String(std::move(text));
      }
    }
    return at_ == bytes_.size();
  }

 private:
  bool U8(std::uint8_t& value) {
    if (bytes_.size() - at_ < 1) return false;
    value = static_cast<std::uint8_t>(bytes_[at_++]);
    return true;
  }
  bool U32(std::uint32_t& value) {
    if (bytes_.size() - at_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
      value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[at_++])) << (8 * i);
    return true;
  }
  bool Bytes(std::string& out) {
    std::uint32_t size = 0;
    if (!U32(size) || bytes_.size() - at_ < size) return false;
    out.assign(bytes_, at_, size);
    at_ += size;
    return true;
  }

  const std::string& bytes_;
  std::size_t at_ = 0;
};

}  // namespace

struct KeyValueStore::Impl {
  // A transaction issued and not known to have ended, with what it wrote.
  struct Issued {
    int id = 0;
    bool erasesAll = false;
    std::vector<std::string> keys;
  };

  std::mutex mutex;
  std::string path;
  std::string database;
  int handle = 0;  // the page's handle on the database; 0 in memory
  StoreMode mode = StoreMode::kMemory;
  // What the database holds once every issued transaction has committed.
  std::map<std::string, StoredValue> image;
  KeptWrites kept;  // what could not be issued, or was issued and failed
  std::deque<Issued> issued;

  // The stores open now, for the flush when the page is hidden. Never destroyed: the
  // process-wide store closes after other statics are gone.
  static std::mutex& LiveMutex() {
    static auto* live = new std::mutex;
    return *live;
  }
  static std::set<Impl*>& Live() {
    static auto* live = new std::set<Impl*>;
    return *live;
  }

  Impl() {
    std::lock_guard<std::mutex> lock(LiveMutex());
    Live().insert(this);
  }

  ~Impl() {
    {
      std::lock_guard<std::mutex> lock(LiveMutex());
      Live().erase(this);
    }
    if (handle != 0) tessera_kv_close(handle);
  }

  void Open(const std::string& filePath) {
    path = filePath;
    database = kWebStorePrefix + filePath;
    TesseraKvBytes out{nullptr, 0};
    handle = tessera_kv_open(database.data(), database.size(), &out);
    std::string bytes = TakeBytes(out);
    if (handle == 0) {
      LogError("Cannot open key-value store " + filePath + " (IndexedDB database \"" + database +
               "\"): " + bytes + "; values are kept in memory only");
      return;
    }
    std::uint32_t ignored = 0;
    if (!WebEntriesReader(bytes).Read(image, ignored)) {
      // Not expected from the page's side; the store then keeps off the database rather than
      // write over what it could not read.
      tessera_kv_close(handle);
      handle = 0;
      image.clear();
      LogError("Cannot read key-value store " + filePath + ": its entries came garbled from " +
               "IndexedDB; values are kept in memory only");
      return;
    }
    if (ignored != 0) {
      LogError("Key-value store " + filePath + ": " + std::to_string(ignored) +
               " entries are neither ints nor strings and are not read");
    }
    mode = StoreMode::kWritable;
  }

  // Notes the transactions that ended since the last look; a failed one's keys are kept with
  // the values reads see now (never older ones: a later write of a key may have landed).
  void Settle() {
    for (auto entry = issued.begin(); entry != issued.end();) {
      TesseraKvBytes out{nullptr, 0};
      const int state = tessera_kv_poll(handle, entry->id, &out);
      if (state == kPollRunning) {
        ++entry;
        continue;
      }
      if (state == kPollFailed) KeepFailed(*entry, TakeBytes(out));
      entry = issued.erase(entry);
    }
  }

  void KeepFailed(const Issued& failed, const std::string& reason) {
    LogError("Key-value store write failed in " + path + ": " + reason +
             "; kept for this run and written again with the next write");
    // An erase-all still kept is issued before anything else: what is kept is then all there is.
    if (kept.ErasesBackendFirst()) return;
    if (failed.erasesAll) {
      // The database may still hold anything: it is erased again, then given every entry.
      for (const auto& [key, value] : image)
        if (!kept.Find(key)) kept.Keep(key, value);
      kept.EraseBackendFirst();
      return;
    }
    for (const std::string& key : failed.keys)
      if (!kept.Find(key)) kept.Keep(key, ImageValue(key));
  }

  StoredValue ImageValue(const std::string& key) const {
    auto found = image.find(key);
    return found != image.end() ? found->second : StoredValue::Erased();
  }

  StoredValue Read(const std::string& key) const {
    return kept.Read(key, [this](const std::string& k) { return ImageValue(k); });
  }

  // Issues what is kept, then extra (after an erase-all when eraseAll), as one transaction.
  // True when issued; the image then holds it and nothing is kept.
  bool Issue(bool eraseAll, const std::map<std::string, StoredValue>& extra) {
    if (!eraseAll && extra.empty() && kept.Empty()) return true;
    if (mode != StoreMode::kWritable) return false;
    Issued entry;
    entry.erasesAll = eraseAll || kept.ErasesBackendFirst();
    std::string ops;
    if (entry.erasesAll) ops += static_cast<char>(kOpEraseAll);
    auto add = [&](const std::string& key, const StoredValue& value) {
      entry.keys.push_back(key);
      if (!value.Exists()) {
        ops += static_cast<char>(kOpErase);
        PutBytes(ops, key);
      } else if (value.kind == StoredValue::Kind::kInt) {
        ops += static_cast<char>(kOpInt);
        PutBytes(ops, key);
        PutU32(ops, static_cast<std::uint32_t>(value.number));
      } else {
        ops += static_cast<char>(kOpString);
        PutBytes(ops, key);
        PutBytes(ops, value.text);
      }
    };
    if (!eraseAll) {
      for (const auto& [key, value] : kept.Entries())
        if (!extra.count(key)) add(key, value);
    }
    for (const auto& [key, value] : extra) add(key, value);

    TesseraKvBytes out{nullptr, 0};
    entry.id = tessera_kv_write(handle, reinterpret_cast<const std::uint8_t*>(ops.data()),
                                ops.size(), &out);
    if (entry.id == 0) {
      LogError("Key-value store write failed in " + path + ": " + TakeBytes(out) +
               "; kept for this run and written again with the next write");
      return false;
    }
    if (entry.erasesAll) image.clear();
    if (!eraseAll) {
      for (auto& [key, value] : kept.Entries()) Apply(key, value);
    }
    for (const auto& [key, value] : extra) Apply(key, value);
    kept.Clear();
    issued.push_back(std::move(entry));
    return true;
  }

  void Apply(const std::string& key, const StoredValue& value) {
    if (value.Exists()) {
      image[key] = value;
    } else {
      image.erase(key);
    }
  }

  // A write of one key: true when issued with everything kept before it; otherwise kept.
  bool Write(const std::string& key, StoredValue value) {
    Settle();
    if (Issue(false, {{key, value}})) return true;
    kept.Keep(key, std::move(value));
    return false;
  }
};

KeyValueStore::KeyValueStore(const std::string& filePath) : impl_(std::make_unique<Impl>()) {
  impl_->Open(filePath);
}

KeyValueStore::~KeyValueStore() = default;

bool KeyValueStore::HasKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Read(key).Exists();
}

int KeyValueStore::GetInt(const std::string& key, int def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Read(key).IntOr(def);
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Read(key).StringOr(def);
}

bool KeyValueStore::SetInt(const std::string& key, int value) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Write(key, StoredValue::Int(value));
}

bool KeyValueStore::SetString(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Write(key, StoredValue::String(value));
}

bool KeyValueStore::SetStrings(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Impl& impl = *impl_;
  impl.Settle();
  // Kept first, then issued with whatever was kept before, in one transaction: all of it lands
  // or none, and a refused batch stays kept as a whole.
  for (const auto& [key, value] : entries) impl.kept.Keep(key, StoredValue::String(value));
  return impl.Issue(false, {});
}

void KeyValueStore::DeleteKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Write(key, StoredValue::Erased());
}

void KeyValueStore::DeleteAll() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Impl& impl = *impl_;
  impl.Settle();
  if (impl.Issue(true, {})) return;
  impl.kept.KeepDeleteAll(impl.handle != 0);
}

StoreMode KeyValueStore::Mode() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->mode;
}

bool KeyValueStore::HasUnsavedWrites() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Settle();
  return !impl_->issued.empty() || !impl_->kept.Empty();
}

}  // namespace platform

// The page is being hidden: every store issues what it keeps, so that it is committed now.
extern "C" EMSCRIPTEN_KEEPALIVE void tessera_kv_flush_kept() {
  using Impl = platform::KeyValueStore::Impl;
  std::lock_guard<std::mutex> live(Impl::LiveMutex());
  for (Impl* impl : Impl::Live()) {
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->Settle();
    if (!impl->kept.Empty()) impl->Issue(false, {});
  }
}
