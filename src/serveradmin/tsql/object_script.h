// The frame that every object script of a database is written in, once: the option bits and
// the builder, the header note, the drop (or, where the script cannot create the object
// again, the note that keeps the object where it is), the object itself, what comes with it,
// its permissions, and around the whole the USE of the database with the guard that stops
// the script when the database is not there.
//
// A kind's scripter derives from `ObjectScript` and supplies the parts that differ; each part
// writes into `b` and may end batches of its own with GO. `Write()` runs them in this order:
//
//   header      the first-of-file note and "-- <title> <name>" (IncludeHeaders)
//   Notes()     what is said before anything else; false ends the script there
//   Drop()      under Drops, or KeptInPlaceNote() where Creates() is false
//   Create()    under PrimaryObject: the object, its owner, its extended properties
//   Parts()     what comes with the object under options of its own (keys, indexes, ...)
//   Permissions() where WritesPermissions()
//   Last()      the script's last batches
//
// Internal to the scripter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

// How the scripts of a kind name it.
struct ObjectKind {
  std::string_view title;  // in the header: "User-defined datatype [s].[t]"
  std::string_view word;   // in the notes about one object: "Type [s].[t] is not dropped: ..."
  std::string_view file;   // the kind's file, named by the note of its first script: "UDTs"
};

class ObjectScript {
 public:
  virtual ~ObjectScript() = default;
  ObjectScript(const ObjectScript&) = delete;
  ObjectScript& operator=(const ObjectScript&) = delete;

  // The whole script, set in the object's database.
  std::string Write();

 protected:
  // `order` is the file order the first-of-file note looks `id` up in; `shown` is the quoted
  // name the header and the notes give.
  ObjectScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2, const ObjectKind& kind,
               const std::vector<int32_t>& order, int32_t id, std::string shown);

  virtual bool Notes() { return true; }
  virtual bool Creates() const { return true; }
  virtual void Drop() = 0;
  virtual void Create() = 0;
  virtual void Parts() {}
  virtual bool WritesPermissions() const { return o.object_permissions; }
  virtual void Permissions() {}
  virtual void Last() {}

  const ObjectKind& Kind() const { return kind_; }

  const DatabaseScripter::Context& x;
  const Options o;
  ScriptBuilder b;
  const std::string full;  // the quoted name: Q(s).Q(n) for what a schema holds, Q(n) for principals

 private:
  const ObjectKind kind_;
  const std::vector<int32_t>& order_;
  const int32_t id_;
};

// The frame for what sys.objects holds: its name, owner, extended properties and object
// permissions come from the same catalog row.
class SchemaObjectScript : public ObjectScript {
 protected:
  SchemaObjectScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
                     const ObjectKind& kind, const std::vector<int32_t>& order,
                     const catalog::SchemaObject& schema_object);

  // The owner change, where the object's owner is not its schema's.
  void Owner() { x.ObjectOwner(b, object, Kind().word); }
  // The object's extended properties and its parts' (`parts`), `level1` its type at the
  // SCHEMA level ("VIEW"); all of them notes when `not_written` gives a reason.
  void Properties(std::string_view level1, const std::vector<PropertyPart>& parts = {},
                  std::string_view not_written = {}) {
    x.ObjectProperties(b, object.object_id, {{"SCHEMA", x.SchemaOf(object.schema_id)}, {level1, object.name}}, parts,
                       not_written);
  }
  // GRANT, DENY and REVOKE on the object (on its columns too where `columns_of` names them).
  void ObjectPermissions(const catalog::Table* columns_of = nullptr) {
    x.ObjectPermissions(b, object.object_id, full, columns_of);
  }

  const catalog::SchemaObject& object;
};

}  // namespace vantorel::tsql
