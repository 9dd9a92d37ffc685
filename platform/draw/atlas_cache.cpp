// Atlas files: a header (magic, key, payload length, checksum) before the payload, read whole
// and checked before a byte of the payload is trusted.
#include "platform/draw/atlas_cache.h"

#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/storage/storage.h"

#ifndef TESSERA_ATLAS_CODE_DIGEST
// Keeps generated atlas payloads on disk and gives them back only when key, length and checksum
// match. Write frames a payload with AtlasWriter and hands the bytes to an asynchronous file
// write; Read takes the same fields in the same order through AtlasReader and strips the header. A
// mismatch gives nullopt, which tells the caller to build the atlas again. The fields carry no
// names, so both sides must change together.
#define TESSERA_ATLAS_CODE_DIGEST "unversioned"
#endif

namespace platform {
namespace {

constexpr char kAtlasMagic[8] = {'T', 'S', 'R', 'A', 'T', 'L', 'S', '1'};
// The longest key a file may name; anything longer is not one of ours.
constexpr std::uint32_t kAtlasMaxKey = 1024;

// The checksum covers the key too, so a key damaged into another valid one is caught as well.
std::uint64_t AtlasChecksum(const std::string& key, const std::uint8_t* payload, std::size_t size) {
  // The key is hashed first and its result starts the payload's hash, so both ranges and their
  // order count.
  return Fingerprint(payload, size,
                     Fingerprint(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
}

}  // namespace

std::uint64_t Fingerprint(const std::uint8_t* data, std::size_t size, std::uint64_t start) {
  constexpr std::uint64_t kPrime = 0x100000001b3ull;
  std::uint64_t hash = start;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word = 0;
    // memcpy allows an unaligned position; the word takes the machine's byte order, so the hash
    // depends on that order.
    std::memcpy(&word, data + i, sizeof(word));
    // The fold brings the high bits down, which the multiplication alone never does.
    hash = (hash ^ word) * kPrime;
    hash ^= hash >> 32;
  }
  // The last size % 8 bytes go in singly: 19 bytes make two words and three single steps.
  for (; i < size; ++i) hash = (hash ^ data[i]) * kPrime;
  return hash;
}

std::string AtlasCache::CodeVersion() {
  // Optimisation may round the sprites' shape maths differently.
#ifdef __OPTIMIZE__
  constexpr const char* kOptimised = " optimised";
#else
  constexpr const char* kOptimised = "";
#endif
  // By default this text starts the key, so a different digest, compiler or optimisation setting
  // makes older files read as absent.
  return std::string(TESSERA_ATLAS_CODE_DIGEST) + " " + __VERSION__ + kOptimised;
}

std::string AtlasCache::DefaultFolder() {
#ifdef __EMSCRIPTEN__
  return {};
#else
  return DataFolder() + "/Atlases";
#endif
}

AtlasCache::AtlasCache(std::string folder, std::string codeVersion)
    : folder_(std::move(folder)), codeVersion_(std::move(codeVersion)) {}

std::string AtlasCache::PathOf(const std::string& name) const {
  return folder_.empty() ? std::string() : folder_ + "/" + name + ".atlas";
}

std::optional<std::vector<std::uint8_t>> AtlasCache::Read(const std::string& name,
                                                          const std::string& input) const {
  if (folder_.empty()) return std::nullopt;
  const std::string key = Key(input);
  const std::string path = PathOf(name);
  std::optional<std::vector<std::uint8_t>> file = files::ReadAllBytes(path);
  if (!file) return std::nullopt;
  const auto refuse = [&](const char* why) -> std::optional<std::vector<std::uint8_t>> {
    LogInfo("Atlas file " + path + " " + why + ": the atlas is made again");
    return std::nullopt;
  };
  AtlasReader in(*file);
  const std::uint8_t* magic = in.Bytes(sizeof(kAtlasMagic));
  if (!magic || std::memcmp(magic, kAtlasMagic, sizeof(kAtlasMagic)) != 0)
    return refuse("is not an atlas file");
  const std::uint32_t keyLength = in.U32();
  if (keyLength > kAtlasMaxKey) return refuse("is not an atlas file");
  // May be null when the file is short, so it must not be used before ok() is checked below.
  const std::uint8_t* keyBytes = in.Bytes(keyLength);
  const std::uint64_t length = in.U64();
  const std::uint64_t checksum = in.U64();
  if (!in.ok()) return refuse("is cut short");
  if (std::string(reinterpret_cast<const char*>(keyBytes), keyLength) != key)
    return refuse("was made by another version or from another font");
  // The payload must fill the rest of the file exactly, so extra bytes are refused just like
  // missing ones.
  if (length != in.Left()) return refuse("is cut short");
  const std::uint8_t* payload = in.Bytes(in.Left());
  if (checksum != AtlasChecksum(key, payload, std::size_t(length))) return refuse("is damaged");
  // Dropping the header in place reuses the file's buffer for the result. The reader refers to
  // that buffer and its position is now stale, so it must not be used afterwards.
  file->erase(file->begin(), file->end() - std::ptrdiff_t(length));
  return file;
}

void AtlasCache::Write(const std::string& name, const std::string& input,
                       std::vector<std::uint8_t> payload) const {
  const std::string key = Key(input);
  // An oversized key is not written, because Read would refuse it.
  if (folder_.empty() || key.size() > kAtlasMaxKey) return;
  if (!files::CreateFolder(folder_)) {
    LogError("Cannot create the atlas folder " + folder_ + ": the atlases are made at each start");
    return;
  }
  AtlasWriter out;
  out.Bytes(reinterpret_cast<const std::uint8_t*>(kAtlasMagic), sizeof(kAtlasMagic));
  out.U32(std::uint32_t(key.size()));
  out.Bytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
  out.U64(payload.size());
  out.U64(AtlasChecksum(key, payload.data(), payload.size()));
  out.Bytes(payload.data(), payload.size());
  files::WriteAllBytesAsync(PathOf(name), std::move(out.bytes()));
}

void AtlasWriter::U32(std::uint32_t value) {
  // Low byte first, whatever the machine's order: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AtlasWriter::U64(std::uint64_t value) {
  U32(static_cast<std::uint32_t>(value));
  U32(static_cast<std::uint32_t>(value >> 32));
}

void AtlasWriter::F32(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  U32(bits);
}

void AtlasWriter::Bytes(const std::uint8_t* data, std::size_t size) {
  bytes_.insert(bytes_.end(), data, data + size);
}

std::uint32_t AtlasReader::U32() {
  const std::uint8_t* at = Bytes(4);
  if (!at) return 0;
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
         std::uint32_t(at[3]) << 24;
}

std::uint64_t AtlasReader::U64() {
  // The low half is read in its own statement, because the order of two calls within one
  // expression is not fixed.
  const std::uint64_t low = U32();
  return low | std::uint64_t(U32()) << 32;
}

float AtlasReader::F32() {
  const std::uint32_t bits = U32();
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof(value));
  if (std::isfinite(value)) return value;
  ok_ = false;
  return 0.0f;
}

const std::uint8_t* AtlasReader::Bytes(std::size_t size) {
  // Comparing with the remaining count avoids the overflow that at_ + size could have. After one
  // failed read the later ones fail too, even those that would fit.
  if (!ok_ || size > bytes_.size() - at_) {
    ok_ = false;
    return nullptr;
  }
  const std::uint8_t* at = bytes_.data() + at_;
  at_ += size;
  return at;
}

}  // namespace platform
