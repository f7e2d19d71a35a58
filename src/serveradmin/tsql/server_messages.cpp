// User-defined messages (sys.messages from 50000): one script per message number with
// sp_addmessage for each of its languages, us_english first (the server takes another
// language only once the message has its us_english text), each replacing a message of
// that number and language that exists already. The Alerts file, whose alerts may answer
// these messages, runs after this one.
#include <map>

#include <fmt/format.h>

#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

constexpr int32_t kUsEnglish = 1033;
constexpr int32_t kFirstUserMessage = 50001;  // sp_addmessage takes 50001 and above

}  // namespace

InstanceKindScript MessagesKind(const ServerScripter::Context& ctx) {
  InstanceKindScript k;
  // By number; within a number us_english first, then the other languages by id.
  std::map<int32_t, std::vector<const catalog::UserMessage*>> by_number;
  for (const auto& m : ctx.server.instance.messages) by_number[m.message_id].push_back(&m);
  std::vector<std::vector<const catalog::UserMessage*>> messages;
  for (auto& [id, list] : by_number) {
    std::stable_sort(list.begin(), list.end(), [](const catalog::UserMessage* a, const catalog::UserMessage* b) {
      const bool ea = a->language_id == kUsEnglish;
      const bool eb = b->language_id == kUsEnglish;
      if (ea != eb) return ea;
      return a->language_id < b->language_id;
    });
    messages.push_back(list);
    k.objects.push_back({"Message", fmt::format("{}", id)});
  }
  const bool any = !messages.empty();
  k.opening = [any](const ServerOptions& o) {
    if (!any) return std::string();
    return RunOrderNote(o, "User-defined messages", "the Configuration file and before the Alerts file",
                        "an alert on a user-defined message is made only once the message exists.");
  };
  k.script = [messages](size_t i, const ServerOptions& o) {
    const auto& list = messages.at(i);
    const int32_t id = list.front()->message_id;
    ScriptBuilder b;
    Header(b, o, "Message", fmt::format("{}", id));
    if (id < kFirstUserMessage) {
      b.Comment(fmt::format("Message {} is below {}, where sp_addmessage does not write: it is the server's own.", id,
                            kFirstUserMessage));
      return b.Finish();
    }
    if (list.front()->language_id != kUsEnglish) {
      b.Comment(
          fmt::format("Message {} has no us_english text, which the server needs before any other language:", id));
      b.Comment("it is not scripted.");
      return b.Finish();
    }
    if (!o.primary) return b.Finish();
    for (const auto* m : list) {
      if (!m->language_name) {
        b.Comment(
            fmt::format("The text of message {} in language id {} is passed over: no language of the server "
                        "has that message language.",
                        id, m->language_id));
        continue;
      }
      ProcParams p;
      p.emplace_back("@msgnum", Int(id));
      p.emplace_back("@severity", Int(m->severity));
      p.emplace_back("@msgtext", L(m->text));
      p.emplace_back("@lang", L(*m->language_name));
      if (m->language_id == kUsEnglish) p.emplace_back("@with_log", m->is_event_logged ? "N'TRUE'" : "N'FALSE'");
      p.emplace_back("@replace", "N'replace'");
      ExecLines(b, "", "EXEC sys.sp_addmessage", p);
    }
    b.Go();
    return b.Finish();
  };
  return k;
}

}  // namespace vantorel::tsql
