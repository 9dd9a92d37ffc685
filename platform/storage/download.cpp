// Downloads through the page (browser build); none elsewhere.
#include "platform/storage/download.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's side, in JavaScript: left as it is written.
// clang-format off

// 1 in a page, 0 under node (no document to download through).
EM_JS(int, tessera_has_page, (), {
  return (typeof document == "object") ? 1 : 0;
});

// Copies the bytes into a Blob and clicks a hidden link to it; 1 when the page took it.
EM_JS(int, tessera_offer_download, (const char* name, const char* mime, const void* data, int size), {
  try {
    var bytes = HEAPU8.slice(data, data + size);
    var blob = new Blob([bytes], {type: UTF8ToString(mime)});
    var url = URL.createObjectURL(blob);
    var link = document.createElement("a");
    link.href = url;
    link.download = UTF8ToString(name);
    link.style.display = "none";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
    return 1;
  } catch (e) {
    console.error("download: " + e);
    return 0;
  }
});

// clang-format on
#endif

namespace platform {

#ifdef __EMSCRIPTEN__

bool DownloadAvailable() {
  return tessera_has_page() != 0;
}

bool OfferDownload(const std::string& name, const std::vector<std::uint8_t>& bytes,
                   const std::string& mime) {
  if (bytes.empty() || !DownloadAvailable()) return false;
  return tessera_offer_download(name.c_str(), mime.c_str(), bytes.data(),
                                static_cast<int>(bytes.size())) != 0;
}

#else

bool DownloadAvailable() {
  return false;
}

bool OfferDownload(const std::string&, const std::vector<std::uint8_t>&, const std::string&) {
  return false;
}

#endif

}  // namespace platform
