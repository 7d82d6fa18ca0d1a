// grilex compile: a word list in the compact form grilex maps instead of
// reading, so that a run over one board loads it in about a millisecond.
#include <iostream>
#include <string>

#include "Messages.h"
#include "grilex/Lexicon.h"
#include "grilex_cli.h"

namespace grilex_cli {

// Registers the options first, then hands a lambda to RunCommand that loads the list, saves it in
// compiled form and reports its size. The lambda captures by reference, so it sees the values the
// parser stored in the locals declared here.
int RunCompile(int argc, char** argv) {
  CLI::App app(
      "Compiles a word list into the file grilex maps at once (-d FILE, or words.glx as the "
      "shipped list), and says on standard error how many letters, words, nodes and bytes it "
      "holds.",
      "grilex compile");
  DictionaryOptions options;
  std::string output;
  // Bound to the field LoadDictionary takes its file from, so the positional argument stands where
  // other commands use -d.
  app.add_option("LIST", options.file, "The word list, text or compiled")
      ->required()
      ->type_name("FILE");
  app.add_option("-o,--output", output, "The compiled file, replaced whole")
      ->required()
      ->type_name("FILE");
  AddListOptions(app, options);

  return RunCommand(app, argc, argv, [&] {
    LoadedDictionary loaded;
    LoadDictionary(options, loaded);
    // Refers into `loaded`, which must stay alive until the summary is written.
    const grilex::Lexicon& words = loaded.words;
    // Saving comes before the summary: a failed write throws, so no counts are reported for it.
    if (!words.Save(output)) {
      throw CliError{STATUS_FAILED, "cannot write " + grilex::Escaped(output)};
    }
    std::cerr << "grilex: compiled " << grilex::Escaped(loaded.file) << " into "
              << grilex::Escaped(output) << ": "
              << Plural(static_cast<long long>(words.Letters().size()), "letter") << ", "
              << Plural(words.WordCount(), "word") << ", "
              << Plural(static_cast<long long>(words.NodeCount()), "node") << ", "
              << Plural(static_cast<long long>(words.FileSize()), "byte") << '\n';
  });
}

}  // namespace grilex_cli
