// RemoteConfig: the publisher SDK's process-wide remote settings, read with code defaults.
// This stand-in fills itself from "remote_config.json" in the data folder.
#pragma once

#include <map>
#include <optional>
#include <string>

/// The remote configuration: string keys to string values (or null). Lookups never fail towards
/// the game: a missing, null or malformed value yields the caller's default.
///
/// Text forms accepted (the exact text, no surrounding spaces):
///  - int:   optional sign and decimal digits that fit in 32 bits ("30", "-2", "+7").
///  - bool:  "true"/"false" in any letter case, or "1"/"0".
///  - float: C-locale decimal, optional exponent ("0.02", "5", ".5", "1e-3"); it must fit in a
///           float. "inf", "nan", hex and any trailing text do not parse.
/// A value that does not parse as the asked type yields the default for every typed lookup.
///
/// The file is a JSON object. String values are held as they are; numbers and booleans as their
/// JSON text (3 -> "3", 0.5 -> "0.5", true -> "true"); arrays and objects as their compact JSON
/// text (so a map description may be written inline); null as a null value. Main thread only.
class RemoteConfig {
 public:
  /// The process-wide configuration; the first call loads the file from the data folder.
  static RemoteConfig& GetInstance();

  /// The stored string for `key`; `def` when missing or null.
  std::string Get(const std::string& key, const std::string& def) const;
  /// The stored value as a 32-bit int; `def` when missing, null, or not parsing (out of range too).
  int GetInt(const std::string& key, int def) const;
  /// The stored value as a boolean; `def` when missing, null, or not one of the forms above.
  bool GetBool(const std::string& key, bool def) const;
  /// The stored value as a 32-bit float; `def` when missing, null, or not parsing.
  float GetFloat(const std::string& key, float def) const;

  /// True when `key` is present, even with a null value.
  bool Has(const std::string& key) const;

  /// Replaces every value with the contents of "remote_config.json" in the data folder. No file:
  /// an empty configuration. A file that cannot be read or parsed, or is not an object: one
  /// error line naming the file and the reason, and an empty configuration.
  void Reload();

  /// Sets one value (std::nullopt stores a null), as a fetched configuration would.
  void SetForTesting(const std::string& key, std::optional<std::string> value);
  /// Empties the configuration, so every lookup yields its default.
  void ClearForTesting();

  /// "remote_config.json" in the current data folder.
  static std::string FilePath();

 private:
  RemoteConfig();

  /// The stored text of `key`; nullptr when missing or null.
  const std::string* FindText(const std::string& key) const;

  std::map<std::string, std::optional<std::string>> values_;
};
