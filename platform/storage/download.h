// Handing a file to the player: in the browser a download of bytes made in memory (a Blob and
// an <a download>); other builds keep their files in the data folder and offer none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// Whether this build hands files over as downloads (the browser build).
bool DownloadAvailable();

/// Offers `bytes` as a download named `name` of type `mime` (e.g. "image/png"). False when the
/// build has no downloads, the bytes are empty or the page refused.
bool OfferDownload(const std::string& name, const std::vector<std::uint8_t>& bytes,
                   const std::string& mime);

}  // namespace platform
