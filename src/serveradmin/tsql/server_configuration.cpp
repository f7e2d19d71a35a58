// The server's configuration: every sys.configurations option whose configured value
// differs from the value a new installation of the server's version has
// (configuration_defaults.h), as sp_configure. The file shows the advanced options first,
// sets each option, and runs RECONFIGURE once at the end; an option that takes effect only
// at the next start of the server says so. Showing the advanced options is turned back off
// at the end where the source server has them hidden, with a comment saying so.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/configuration_defaults.h"
#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

constexpr std::string_view kShowAdvanced = "show advanced options";

bool IsShowAdvanced(const std::string& name) {
  if (name.size() != kShowAdvanced.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kShowAdvanced[i]) return false;
  }
  return true;
}

std::string Configure(std::string_view name, int32_t value) {
  return fmt::format("EXEC sys.sp_configure @configname = {}, @configvalue = {};", L(name), value);
}

// Whether the option is written: its value differs from the default, or its default is not
// known. An option whose value cannot be changed (minimum and maximum alike) is left out.
bool Differs(const catalog::ConfigurationOption& c, int major) {
  if (!c.value) return false;
  if (c.minimum && c.maximum && *c.minimum == *c.maximum) return false;
  const auto d = DefaultConfigurationValue(c.name, major);
  return !d || *d != *c.value;
}

}  // namespace

InstanceKindScript ConfigurationKind(const ServerScripter::Context& ctx) {
  InstanceKindScript k;
  std::vector<const catalog::ConfigurationOption*> options;
  bool advanced_shown = false;  // the source server shows the advanced options
  for (const auto& c : ctx.server.instance.configuration) {
    if (IsShowAdvanced(c.name) && c.value && *c.value != 0) advanced_shown = true;
    if (Differs(c, ctx.major)) options.push_back(&c);
  }
  std::stable_sort(options.begin(), options.end(),
                   [](const catalog::ConfigurationOption* a, const catalog::ConfigurationOption* b) {
                     return a->name != b->name ? a->name < b->name : a->configuration_id < b->configuration_id;
                   });
  for (const auto* c : options) k.objects.push_back({"Configuration Option", c->name});
  const int major = ctx.major;
  const bool any = !options.empty();

  k.opening = [any, &ctx](const ServerOptions& o) {
    std::string out;
    if (o.headers) {
      ScriptBuilder note;
      note.Comment("The server's configuration (sp_configure). Run it before every other file:");
      note.Comment("the options below are those whose value differs from a new installation's.");
      out = note.FinishWithoutGo();
    }
    if (!any) {
      if (o.headers) {
        ScriptBuilder b;
        b.Comment(fmt::format("Every option has the value of a new installation of this version ({}).", ctx.major));
        out += b.FinishWithoutGo();
      }
      return out;
    }
    ScriptBuilder b;
    b.Comment("The advanced options are shown first, so that each of them can be set.");
    b.Line(Configure(kShowAdvanced, 1));
    b.Line("RECONFIGURE;");
    b.Go();
    return out + b.Finish();
  };

  k.script = [options, major](size_t i, const ServerOptions& o) {
    const catalog::ConfigurationOption& c = *options.at(i);
    ScriptBuilder b;
    Header(b, o, "Option", c.name);
    const auto d = DefaultConfigurationValue(c.name, major);
    if (IsShowAdvanced(c.name)) {
      b.Comment(fmt::format("{} is {} on the source server, as the top of this file has set it.", CommentText(c.name),
                            *c.value));
      return b.Finish();
    }
    if (!d) {
      b.Comment(
          fmt::format("{} is {} on the source server; its value on a new installation of version {} is not "
                      "known here, so it is not set.",
                      CommentText(c.name), *c.value, major));
      b.Comment("Set it by hand if the new server's value differs: " + CommentText(Configure(c.name, *c.value)));
      return b.Finish();
    }
    b.Comment(fmt::format("{} on a new installation.", *d));
    if (!c.is_dynamic) b.Comment("Takes effect when the server is next started.");
    if (c.value_in_use && *c.value_in_use != *c.value)
      b.Comment(fmt::format("The source server runs with {} until it is reconfigured or restarted.", *c.value_in_use));
    b.Line(Configure(c.name, *c.value));
    b.Go();
    return b.Finish();
  };

  k.closing = [any, advanced_shown](const ServerOptions&) {
    if (!any) return std::string();
    ScriptBuilder b;
    b.Comment(
        "One RECONFIGURE for every option above; a value the server takes only WITH OVERRIDE makes it fail "
        "with a message naming the option.");
    b.Line("RECONFIGURE;");
    b.Go();
    if (!advanced_shown) {
      b.Comment("The source server hides the advanced options: they are hidden again here.");
      b.Line(Configure(kShowAdvanced, 0));
      b.Line("RECONFIGURE;");
      b.Go();
    }
    return b.Finish();
  };
  return k;
}

}  // namespace vantorel::tsql
