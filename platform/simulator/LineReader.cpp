/*
 * The constructor picks the source of lines once: libedit when standard input and output are both
 * terminals, otherwise std::getline on standard input. Whether an Editor exists is the switch that
 * next() tests on each call, so when libedit cannot start the Editor is dropped and plain reading
 * takes over.
 */
#include "platform/simulator/LineReader.h"

#include <histedit.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <iostream>

namespace simulator {
namespace {

constexpr int kHistoryLines = 1000;

// Typed text is read as UTF-8 whatever the environment's locale, so that the app's own texts can
// be typed.
void readTypedTextAsUtf8() {
  // An MB_CUR_MAX of 1 means a single-byte locale such as "C", in which a UTF-8 letter of several
  // bytes cannot be read as one character.
  if (std::setlocale(LC_CTYPE, "") == nullptr || MB_CUR_MAX == 1) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

struct LineReader::Editor {
  EditLine* line = nullptr;
  History* history = nullptr;
  HistEvent event{};

  explicit Editor(const std::string& prompt) {
    readTypedTextAsUtf8();
    line = el_init("brenvik-device", stdin, stdout, stderr);
    history = history_init();
    if (line == nullptr || history == nullptr) return;
    ::history(history, &event, H_SETSIZE, kHistoryLines);
    ::history(history, &event, H_SETUNIQUE, 1);
    // libedit keeps this pointer, not a copy of the text. It stays valid because it points to
    // LineReader's prompt_, which is declared before editor_ and so destroyed after it.
    el_set(line, EL_CLIENTDATA, const_cast<std::string*>(&prompt));
    el_set(line, EL_PROMPT, +[](EditLine* editor) -> char* {
      void* prompt = nullptr;
      el_get(editor, EL_CLIENTDATA, &prompt);
      return const_cast<char*>(static_cast<std::string*>(prompt)->c_str());
    });
    el_set(line, EL_EDITOR, "emacs");
    el_set(line, EL_HIST, ::history, history);
    el_set(line, EL_SIGNAL, 1);
    el_source(line, nullptr);  // the person's own ~/.editrc
  }
  ~Editor() {
    if (history != nullptr) history_end(history);
    if (line != nullptr) el_end(line);
  }
  bool usable() const { return line != nullptr && history != nullptr; }
};

LineReader::LineReader(std::string prompt) : prompt_(std::move(prompt)) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  editor_ = std::make_unique<Editor>(prompt_);
  if (!editor_->usable()) editor_.reset();
}

// Defined here because unique_ptr needs the complete Editor type to delete it.
LineReader::~LineReader() = default;

std::optional<std::string> LineReader::next() {
  if (!editor_) {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    return line;
  }
  int length = 0;
  const char* typed = el_gets(editor_->line, &length);
  // An empty line still carries its line break and has length 1, so it does not count as the end
  // of input.
  if (typed == nullptr || length <= 0) {
    std::cout << "\n" << std::flush;  // the end of input leaves the prompt's line
    return std::nullopt;
  }
  std::string line(typed, static_cast<size_t>(length));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty()) ::history(editor_->history, &editor_->event, H_ENTER, line.c_str());
  return line;
}

}  // namespace simulator
