// AtlasCache: the pictures the renderer makes in code at start (the glyph and sprite atlases),
// kept as files so that a later start reads them back instead of making them again; and the
// little byte format the atlases write themselves in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// A 64-bit FNV-1a-style hash of `size` bytes, taken eight bytes at a time, going on from
/// `start` (another fingerprint, to cover several ranges): a font file's fingerprint and a
/// cache file's checksum. Any one changed byte changes it.
std::uint64_t Fingerprint(const std::uint8_t* data, std::size_t size,
                          std::uint64_t start = 0xcbf29ce484222325ull);

/// A folder of atlas files. Each file holds one payload under a key that names everything the
/// payload was made from: the making code's version, and what the atlas says of its input (the
/// font's fingerprint). A file for another key, cut short, damaged or not an atlas file at all
/// reads as absent, and the caller makes the atlas again and writes it over.
class AtlasCache {
 public:
  /// The version of the code that makes the atlases: a digest of its sources taken by the build,
  /// and the compiler that built it.
  static std::string CodeVersion();
  /// The data folder's "Atlases" on desktop. In the browser the data folder does not outlive
  /// the page, so there the atlases are made at each start and nothing is kept: empty.
  static std::string DefaultFolder();

  /// Files in `folder`, created when the first one is written; an empty folder keeps nothing.
  /// `codeVersion` is CodeVersion() but in tests.
  explicit AtlasCache(std::string folder = {}, std::string codeVersion = CodeVersion());

  /// The payload kept as `name` for this code and `input`, or nullopt (see the class comment).
  std::optional<std::vector<std::uint8_t>> Read(const std::string& name,
                                                const std::string& input) const;
  /// Keeps `payload` as `name` for this code and `input`: written in the background into a
  /// temporary name, then renamed over the file. A failure (a folder that cannot be written) is
  /// logged, never thrown: the next start makes the atlas again.
  void Write(const std::string& name, const std::string& input,
             std::vector<std::uint8_t> payload) const;
  /// Where `name` is kept; empty when nothing is kept.
  std::string PathOf(const std::string& name) const;

 private:
  std::string Key(const std::string& input) const { return codeVersion_ + "\n" + input; }

  std::string folder_;
  std::string codeVersion_;
};

/// Appends little-endian numbers and bytes to an atlas payload.
class AtlasWriter {
 public:
  void U32(std::uint32_t value);
  void U64(std::uint64_t value);
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  void F32(float value);
  void Bytes(const std::uint8_t* data, std::size_t size);
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

/// Reads what AtlasWriter wrote. Reading past the end gives zeros and clears ok(), so a decoder
/// reads on and checks once at the end.
class AtlasReader {
 public:
  explicit AtlasReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::uint32_t U32();
  std::uint64_t U64();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  /// A finite float; anything else clears ok().
  float F32();
  /// `size` bytes, or null (and ok() cleared) when fewer are left.
  const std::uint8_t* Bytes(std::size_t size);
  bool ok() const { return ok_; }
  /// Bytes not read yet.
  std::size_t Left() const { return bytes_.size() - at_; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace platform
