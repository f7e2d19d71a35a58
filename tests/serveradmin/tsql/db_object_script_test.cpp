// The frame every object script of a database is written in: which parts run under which
// options, in what order, and that a script with nothing in it stays empty.
#include <gtest/gtest.h>

#include <string>

#include "db_test_fixture.h"
#include "serveradmin/tsql/object_script.h"

namespace vantorel::tsql::testing {
namespace {

constexpr ObjectKind kProbeKind{"Probe title", "Probe", "Probes"};

// A kind whose parts each write one line naming themselves.
class ProbeScript : public ObjectScript {
 public:
  ProbeScript(const DatabaseScripter::Context& context, int32_t script_type, bool creates, bool notes_go_on,
              bool silent = false)
      : ObjectScript(context, script_type, 0, kProbeKind, kOrder, 7, "[p]"),
        creates_(creates),
        notes_go_on_(notes_go_on),
        silent_(silent) {}

 private:
  void Mark(const char* part) {
    if (!silent_) b.Line(part);
  }
  bool Notes() override {
    Mark("notes");
    return notes_go_on_;
  }
  bool Creates() const override { return creates_; }
  void Drop() override { Mark("drop"); }
  void Create() override { Mark("create"); }
  void Parts() override { Mark("parts"); }
  void Permissions() override { Mark("permissions"); }
  void Last() override { Mark("last"); }

  static inline const std::vector<int32_t> kOrder{7, 8};
  const bool creates_;
  const bool notes_go_on_;
  const bool silent_;
};

TEST(ObjectScriptFrame, PartsRunInOrderUnderTheirOptions) {
  DbFixture f;
  const DatabaseScripter::Context x(f.server, *f.db);
  using namespace ScriptType;
  const std::string kept =
      "-- Probe [p] is not dropped: this script cannot create it again, so one that exists is kept.\r\n";
  struct Case {
    const char* name;
    int32_t options;
    bool creates, notes_go_on;
    std::string body;  // between the USE guard and SET NOEXEC OFF
  };
  const Case cases[] = {
      {"everything", Drops | PrimaryObject | ObjectPermissions, true, true,
       "notes\r\ndrop\r\ncreate\r\nGO\r\nparts\r\npermissions\r\nGO\r\nlast\r\nGO\r\n"},
      {"no drop without Drops", PrimaryObject | ObjectPermissions, true, true,
       "notes\r\ncreate\r\nGO\r\nparts\r\npermissions\r\nGO\r\nlast\r\nGO\r\n"},
      {"no create without PrimaryObject", Drops, true, true, "notes\r\ndrop\r\nparts\r\nlast\r\nGO\r\n"},
      {"the note that keeps what cannot be made again", Drops | PrimaryObject, false, true,
       "notes\r\n" + kept + "GO\r\ncreate\r\nGO\r\nparts\r\nlast\r\nGO\r\n"},
      {"notes that end the script", Drops | PrimaryObject | ObjectPermissions, true, false, "notes\r\nGO\r\n"},
      {"headers first", IncludeHeaders | PrimaryObject, true, false,
       "-- The Probes file of [Sales]. The files of a database run in this order, after the server's Logins "
       "file:\r\n-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.\r\n-- Probe title "
       "[p]\r\nnotes\r\nGO\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProbeScript(x, c.options, c.creates, c.notes_go_on).Write(),
              x.use_database + c.body + "SET NOEXEC OFF;\r\nGO\r\n");
  }
}

TEST(ObjectScriptFrame, AScriptWithNothingInItStaysEmpty) {
  DbFixture f;
  const DatabaseScripter::Context x(f.server, *f.db);
  using namespace ScriptType;
  EXPECT_EQ(ProbeScript(x, Drops | PrimaryObject | ObjectPermissions, true, true, /*silent=*/true).Write(), "");
}

}  // namespace
}  // namespace vantorel::tsql::testing
