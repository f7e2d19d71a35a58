#include "serveradmin/tsql/object_script.h"

#include <utility>

namespace vantorel::tsql {

ObjectScript::ObjectScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
                           const ObjectKind& kind, const std::vector<int32_t>& order, int32_t id, std::string shown)
    : x(context), o(script_type, option2), full(std::move(shown)), kind_(kind), order_(order), id_(id) {}

std::string ObjectScript::Write() {
  if (o.headers) {
    x.FirstOfFileNote(b, order_, id_, kind_.file);
    b.Comment(std::string(kind_.title) + " " + full);
  }
  if (Notes()) {
    if (o.drops && Creates())
      Drop();
    else if (o.drops)
      KeptInPlaceNote(b, kind_.word, full);
    if (o.primary) {
      Create();
      b.Go();
    }
    Parts();
    if (WritesPermissions()) {
      Permissions();
      b.Go();
    }
    Last();
  }
  return x.InDatabase(b.Finish());
}

SchemaObjectScript::SchemaObjectScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
                                       const ObjectKind& kind, const std::vector<int32_t>& order,
                                       const catalog::SchemaObject& schema_object)
    : ObjectScript(context, script_type, option2, kind, order, schema_object.object_id,
                   context.FullName(schema_object.schema_id, schema_object.name)),
      object(schema_object) {}

}  // namespace vantorel::tsql
