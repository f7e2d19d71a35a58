// Builds the text of one object's script as a series of batches ended by GO.
//
// Every line ends in CR LF, and a batch always ends with a line break before its GO, so
// a module whose text ends in a `--` comment cannot swallow the GO. When a batch holds
// a line that a batch splitter or sqlcmd would act on by itself (GO, ED, RESET, EXIT,
// QUIT, `:` or `!!` at the start of a line, `$(` anywhere) — which only a stored text
// or a name with line breaks can bring in — the batch is written instead as text in a
// variable that is run with EXEC, built so that none of those sequences appears in the
// file; the statements that run are the same.
#pragma once

#include <string>
#include <string_view>

namespace vantorel::tsql {

inline constexpr std::string_view kNewline = "\r\n";

class ScriptBuilder {
 public:
  // Room for a typical object's script from the start, so that it is not grown step by step.
  ScriptBuilder() { out_.reserve(kStartRoom); }
  // `text` and a line break. A procedure call or RAISERROR whose argument L had to write
  // as an expression (a backslash before a line break) takes it from a variable set just
  // before, the whole in BEGIN ... END: they take constants and variables only.
  ScriptBuilder& Line(std::string_view text);
  // Appends to the current line without a break (for statements built in pieces).
  ScriptBuilder& Raw(std::string_view text);
  // "-- " and the text kept on one line.
  ScriptBuilder& Comment(std::string_view text);
  // A stored definition, unchanged, then a line break unless it already ends in one.
  ScriptBuilder& Definition(std::string_view text);
  // A variable name not used before in the current batch (@text_1, @text_2, ...).
  std::string NewTextVariable();
  // Ends the current batch with GO; nothing when the batch is empty.
  void Go();
  // Ends the current batch with GO as it stands, even when it holds a `$(`: for a statement
  // that must not run from a variable (a USE), in a file that says it is run without
  // sqlcmd's variable substitution. The batch may hold no line a splitter acts on.
  void GoAsWritten();
  bool BatchEmpty() const { return out_.size() == batch_start_; }
  // Ends an open batch and hands over the whole text.
  std::string Finish();
  // Hands over the text without a GO after the last batch (the caller writes it).
  std::string FinishWithoutGo();

 private:
  void FlushBatch(bool with_go, bool as_written = false);
  bool LineWithVariables(std::string_view text);
  static constexpr size_t kStartRoom = 4096;
  std::string out_;         // finished batches, then the open batch
  size_t batch_start_ = 0;  // where the open batch begins in out_
  int variables_ = 0;       // variables named in the open batch
};

// Whether `text` holds a line or a sequence that a batch splitter or sqlcmd would act on.
bool HasSplitterHazard(std::string_view text);

// Whether `text` holds a line that sqlcmd or a batch splitter would act on by itself (GO,
// ED, RESET, EXIT, QUIT, `:` or `!!` at the start of a line after a line break); `$(` does
// not count.
bool HasCommandLine(std::string_view text);

// `text` as an N'…' literal, or as N'…' + N'…' pieces cut so that no hazard starts a line
// and no `$(` appears: an expression whose value is `text`, for a batch that must run as it
// stands rather than from a variable.
std::string SafeLiteral(std::string_view text);

// Writes statements that set the nvarchar(max) variable `var` (with its @) to `text`:
// `SET @v = N'…';` and, where a hazard would start a line or `$(` would appear,
// `SET @v = @v + N'…';` pieces. Each statement ends in a line break.
void AppendSafeAssignment(std::string& out, std::string_view var, std::string_view text);

}  // namespace vantorel::tsql
