// grilex serve: the page and the JSON API of grilex on a local web server.
#ifndef GRILEX_GRILEX_SERVE_H_
#define GRILEX_GRILEX_SERVE_H_

namespace grilex_cli {

// The port grilex serve listens on unless told otherwise.
constexpr int DEFAULT_PORT = 8471;

int RunServe(int argc, char** argv);

}  // namespace grilex_cli

#endif  // GRILEX_GRILEX_SERVE_H_
