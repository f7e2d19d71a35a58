// The server's configuration: every sys.configurations option whose configured value
// differs from the value a new installation of the server's version has
// (configuration_defaults.h), as sp_configure. The file shows the advanced options first,
// sets each option, and runs RECONFIGURE once at the end; an option that takes effect only
// at the next start of the server says so. Showing the advanced options is turned back off
// at the end where the source server has them hidden, with a comment saying so. A service
// that sets the options itself gets them as comments pointing to where it sets them.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/model/server_offering.h"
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

// A service that sets the server's options itself (Amazon RDS's parameter groups, Google
// Cloud SQL's database flags) does not let its administrator run sp_configure: the file
// lists each option that differs from a new installation's as a comment for the DBA to set
// there, and runs nothing.
InstanceKindScript ServiceConfiguration(const ServerScripter::Context& ctx,
                                        std::vector<const catalog::ConfigurationOption*> options) {
  const catalog::OfferingTraits& service = catalog::TraitsOf(ctx.server.info.offering);
  // Showing the advanced options is sp_configure's own switch: nothing to set in the service.
  options.erase(std::remove_if(options.begin(), options.end(),
                               [](const catalog::ConfigurationOption* c) { return IsShowAdvanced(c->name); }),
                options.end());
  InstanceKindScript k;
  for (const auto* c : options) k.objects.push_back({"Configuration Option", c->name});
  const int major = ctx.major;
  const std::string name = service.name;
  const std::string place = *service.settings_place ? service.settings_place : "the service's own settings";
  const bool any = !options.empty();
  k.opening = [name, place, any, major](const ServerOptions& o) {
    if (!o.headers) return std::string();
    ScriptBuilder b;
    b.Comment(fmt::format("The server's configuration. {} sets the server's options in {}:", name, place));
    b.Comment("its administrator may not run sp_configure, so nothing in this file runs.");
    if (any)
      b.Comment("Each option below differs from a new installation's value: set it there, not here.");
    else
      b.Comment(fmt::format("Every option has the value of a new installation of this version ({}).", major));
    return b.FinishWithoutGo();
  };
  k.script = [options, major, place](size_t i, const ServerOptions& o) {
    const catalog::ConfigurationOption& c = *options.at(i);
    ScriptBuilder b;
    Header(b, o, "Option", c.name);
    const auto d = DefaultConfigurationValue(c.name, major);
    if (d)
      b.Comment(fmt::format("{} is {} on the source server ({} on a new installation): set it in {}.",
                            CommentText(c.name), *c.value, *d, place));
    else
      b.Comment(
          fmt::format("{} is {} on the source server; its value on a new installation of version {} is not "
                      "known here: compare it with {}.",
                      CommentText(c.name), *c.value, major, place));
    if (!c.is_dynamic) b.Comment("Takes effect when the server is next started.");
    return b.Finish();
  };
  k.closing = [](const ServerOptions&) { return std::string(); };
  return k;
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
  if (!catalog::TraitsOf(ctx.server.info.offering).settings_by_sp_configure)
    return ServiceConfiguration(ctx, std::move(options));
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
