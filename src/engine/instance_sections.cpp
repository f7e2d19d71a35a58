// The sections of the whole instance (--instance): one file per kind, written as the
// logins' and backup devices' sections are, between the kind's opening and closing text.
#include <fmt/format.h>

#include "engine/instance_kinds.h"
#include "engine/script_run_impl.h"

namespace vantorel {

void ScriptRun::ScriptInstanceKind(InstanceKind kind) {
  const InstanceKindRow& row = RowOf(kind);
  // The section's name in the progress and the report; the object tree's folder.
  const char* section = InstanceKindCaption(kind);
  const char* folder = InstanceKindName(kind);
  // 1.
  context_.checkpoint.Enter(InstanceKindWord(kind));
  Tell([&](RunProgress& p) { p.PhaseStarted(RunPhase::kServerObjects, "", section); });
  const int errors_before = context_.errors_logged;
  // 2.
  LogMessage(row.heading);
  const std::vector<std::string> unread = NoteUnread([&] { return Server().InstanceUnread(kind); });
  const std::string suffix = InstanceFileSuffix(kind);
  // 3. The file and its opening.
  std::string opening;
  std::string closing;
  Step([&] { opening = Server().InstanceOpening(kind, ScriptType::Common, 0); });
  if (Dated()) {
    Step([&] { OpenOutput(ServerFile(suffix.c_str())); });
    if (!opening.empty()) Step([&] { file_.WriteLine(opening); });
  }
  // 4.
  counter_.Reset();
  // 5. Each object.
  const bool whole = ForEach<ScriptObject>(
      [&]() -> Collection<ScriptObject>& { return Server().InstanceObjects(kind); },
      [&](ScriptObject& element) {
        if (Step([&] { counter_.Raise(); })) Tell([&](RunProgress& p) { p.ObjectsScripted(section, 1); });
        Step([&] {
          std::string noun = element.Noun();
          if (noun.empty()) noun = row.noun;
          LogMessage("- Generating T-SQL code for " + noun + " " + counter_.Text() + ": " + element.Name());
        });
        std::string text;
        Step([&] { text = element.Script(ScriptType::Common, 0); });
        Yield();
        if (Dated()) Step([&] { file_.WriteLine(text); });
        if (tree_ != nullptr)
          Step([&] {
            const std::string end = Server().InstanceClosing(kind, ScriptType::Common, 0);
            tree_->WriteServerObject(folder, element.Noun() + " " + element.Name(), {opening, text, end});
          });
        Yield();
      });
  // 6. The closing and the file.
  Step([&] { closing = Server().InstanceClosing(kind, ScriptType::Common, 0); });
  if (Dated()) {
    if (!closing.empty()) Step([&] { file_.WriteLine(closing); });
    CloseFile(section);
  }
  // The tree keeps the files of what could not be read.
  if (tree_ != nullptr && whole && unread.empty() && context_.errors_logged == errors_before)
    Step([&] { tree_->PruneServerKind(folder); });
  // 7.
  LogMessage("* " + counter_.Text() + row.count_ending);
  // 8.
  Yield();
}

}  // namespace vantorel
