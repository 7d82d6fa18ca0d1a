// The files of the page of grilex serve, built into the program from
// programs/grilex/web by web/Embed.cmake.
#ifndef GRILEX_WEB_ASSETS_H_
#define GRILEX_WEB_ASSETS_H_

#include <cstddef>

namespace grilex_cli {

struct WebAsset {
  const char* path;  // "/index.html"
  const char* type;  // its Content-Type
  const unsigned char* data;
  std::size_t size;
};

extern const WebAsset kWebAssets[];
extern const std::size_t kWebAssetCount;

}  // namespace grilex_cli

#endif  // GRILEX_WEB_ASSETS_H_
