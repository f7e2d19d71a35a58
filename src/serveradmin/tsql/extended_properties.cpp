// Where each extended property of a database is written: the properties of an object and
// of its parts (columns, parameters, indexes) with the object, those of what the database's
// script makes with the database, and every property that no script can write as a note
// at its place, so that none is left out without a word.
#include <climits>
#include <unordered_set>

#include <fmt/format.h>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

namespace {

using Key = std::tuple<int32_t, int32_t, int32_t>;

// "SCHEMA [dbo], TABLE [authors], COLUMN [au_id]"
std::string Where(const std::vector<PropertyLevel>& levels) {
  std::string out;
  for (const auto& [type, name] : levels) out += (out.empty() ? "" : ", ") + std::string(type) + " " + Q(name);
  return out;
}

// Anything but a parameter or an index comes out as "column", because a non-zero minor_id under
// kObjectOrColumn is a column's id.
const char* PartWord(int32_t class_) {
  switch (CodeOf<SecurableClass>(class_)) {
    case SecurableClass::kParameter:
      return "parameter";
    case SecurableClass::kIndex:
      return "index";
    default:
      return "column";
  }
}

// The classes whose rows are about an object of sys.objects (major_id is its object_id).
constexpr SecurableClass kObjectClasses[] = {SecurableClass::kObjectOrColumn, SecurableClass::kParameter,
                                             SecurableClass::kIndex};

// What a class is called in a note about a row no script writes.
std::string ClassWord(int32_t class_) {
  // The three object classes share the word "object" since their major_id is an object id; the
  // caller adds the part with PartWord. A class not listed keeps its number, so 99 gives "class
  // 99".
  switch (CodeOf<SecurableClass>(class_)) {
    case SecurableClass::kDatabase:
      return "the database";
    case SecurableClass::kObjectOrColumn:
      return "object";
    case SecurableClass::kParameter:
      return "object";
    case SecurableClass::kSchema:
      return "schema";
    case SecurableClass::kDatabasePrincipal:
      return "database principal";
    case SecurableClass::kAssembly:
      return "assembly";
    case SecurableClass::kType:
      return "type";
    case SecurableClass::kIndex:
      return "object";
    case SecurableClass::kXmlSchemaCollection:
      return "XML schema collection";
    case SecurableClass::kMessageType:
      return "message type";
    case SecurableClass::kServiceContract:
      return "service contract";
    case SecurableClass::kService:
      return "service";
    case SecurableClass::kRemoteServiceBinding:
      return "remote service binding";
    case SecurableClass::kRoute:
      return "route";
    case SecurableClass::kDataSpace:
      return "data space";
    case SecurableClass::kPartitionFunction:
      return "partition function";
    case SecurableClass::kDatabaseFile:
      return "database file";
    case SecurableClass::kPlanGuide:
      return "plan guide";
    default:
      return fmt::format("class {}", class_);
  }
}

}  // namespace

// Looks up the exact (class, major, minor) key and writes one comment for each property under it.
// With no such key it writes nothing, so callers need not check first. A property without a value
// is shown as NULL.
void DatabaseScripter::Context::PropertyNotes(ScriptBuilder& b, SecurableClass class_, int32_t major_id,
                                              int32_t minor_id, std::string_view what, std::string_view why) const {
  auto it = properties.find({static_cast<int32_t>(class_), major_id, minor_id});
  if (it == properties.end()) return;
  for (const catalog::ExtendedProperty* e : it->second)
    b.Comment(CommentText(fmt::format("Extended property {} of {} is NOT scripted ({}): value {}", L(e->name), what,
                                      why, e->value ? L(*e->value) : std::string("NULL"))));
}

// Handles each key of one object and its parts: levels names the object, and parts turns a
// minor_id into the type and name of one more level. A non-empty not_written makes a note of every
// property and is the reason given in it.
void DatabaseScripter::Context::ObjectProperties(ScriptBuilder& b, int32_t object_id,
                                                 const std::vector<PropertyLevel>& levels,
                                                 const std::vector<PropertyPart>& parts,
                                                 std::string_view not_written) const {
  const std::string where = Where(levels);
  for (SecurableClass cls : kObjectClasses) {
    const int32_t class_id = static_cast<int32_t>(cls);
    // The map is ordered by class, object, minor, and INT32_MIN sorts before any minor id, so the
    // walk starts at the object's first key in this class. For object 100 it visits (class, 100,
    // 0) and (class, 100, 2), then stops at (class, 101, 0).
    for (auto it = properties.lower_bound({class_id, object_id, INT32_MIN});
         it != properties.end() && std::get<0>(it->first) == class_id && std::get<1>(it->first) == object_id; ++it) {
      const int32_t minor = std::get<2>(it->first);
      std::vector<PropertyLevel> at = levels;
      const PropertyPart* part = nullptr;
      // Minor id 0 under kObjectOrColumn is the object itself, which levels already names in full.
      // Every other key needs a part to supply its last level.
      if (!(cls == SecurableClass::kObjectOrColumn && minor == 0)) {
        // The class must match as well as the number, since column 1 and index 1 of a table have
        // the same minor id. A part without a name can't be addressed and counts as not found.
        for (const PropertyPart& p : parts)
          if (p.class_ == cls && p.minor_id == minor && !p.name.empty()) part = &p;
        if (part == nullptr) {
          // There is no name to show here, so the note gives the number, as in "SCHEMA [dbo],
          // TABLE [authors], column 4". A reason that covers the whole object goes before the one
          // about the part.
          PropertyNotes(b, cls, object_id, minor, fmt::format("{}, {} {}", where, PartWord(class_id), minor),
                        not_written.empty() ? std::string_view("that part is not scripted") : not_written);
          continue;
        }
        // The part goes on the copy, not on levels, so that the next key starts again from the
        // object alone.
        at.emplace_back(part->type, part->name);
      }
      if (!not_written.empty()) {
        PropertyNotes(b, cls, object_id, minor, Where(at), not_written);
        continue;
      }
      const std::string_view none;
      // ExtendedProperties takes three type and name pairs, and a level past the end of at is
      // passed as empty. A table gives two levels and leaves the third empty; its column fills all
      // three.
      auto level = [&](size_t i, bool type) { return i < at.size() ? (type ? at[i].first : at[i].second) : none; };
      ExtendedProperties(b, cls, object_id, minor, level(0, true), level(0, false), level(1, true), level(1, false),
                         level(2, true), level(2, false));
    }
  }
}

// Fills property_objects, which PropertyHasPlace reads for the object classes. It must run after
// the lists of tables, views, types and the rest are filled and before DatabaseLevelProperties, or
// the properties of scripted objects would also be noted there as not scripted.
void DatabaseScripter::Context::PlaceProperties() {
  auto add = [this](int32_t id) { property_objects.insert(id); };
  for (int32_t id : tables) {
    const catalog::Table& t = c.tables.at(id);
    add(id);
    // Constraints have object ids of their own, so adding the table's id does not cover them.
    for (const auto& ix : t.indexes)
      if (ix.key_constraint_object_id) add(*ix.key_constraint_object_id);
    for (const auto& ck : t.checks) add(ck.object_id);
    for (const auto& d : t.defaults) add(d.object_id);
    for (const auto& fk : t.foreign_keys) add(fk.object_id);
  }
  for (const auto& list : {tables, views})
    for (int32_t id : list)
      if (auto it = triggers_on.find(id); it != triggers_on.end())
        for (const catalog::Trigger* tr : it->second)
          if (!tr->object.is_ms_shipped) add(tr->object.object_id);
  for (const auto* list : {&views, &procs, &functions, &rules, &defaults})
    for (int32_t id : *list) add(id);
  // Sequences and synonyms are taken straight from the catalog, so those shipped with the server
  // have to be left out here.
  for (const auto& [id, s] : c.sequences)
    if (!s.object.is_ms_shipped) add(id);
  for (const auto& [id, s] : c.synonyms)
    if (!s.object.is_ms_shipped) add(id);
  // Triggers on tables and views were added above through triggers_on; this adds those whose
  // parent is the database.
  for (const auto& [id, tr] : c.triggers)
    if (Is(tr.parent_class, TriggerParent::kDatabase) && !tr.object.is_ms_shipped) add(id);
  // A table type has a second id, that of the object behind it, and the properties of its columns
  // are filed under that one, not under the type's id.
  for (int32_t id : types)
    if (const catalog::UserType& t = c.types.at(id); t.type_table_object_id) add(*t.type_table_object_id);
}

// Tells whether a row is dealt with elsewhere; false makes DatabaseLevelProperties write a note
// for it. The minor id is not looked at: a column of a placed object counts as placed, and
// ObjectProperties notes it if the part is unknown.
bool DatabaseScripter::Context::PropertyHasPlace(const catalog::ExtendedProperty& e) const {
  switch (CodeOf<SecurableClass>(e.class_)) {
    case SecurableClass::kDatabase:
      return true;
    case SecurableClass::kSchema:
      return c.schemas.count(e.major_id) != 0;
    case SecurableClass::kDatabasePrincipal:
      return principal_pos.count(e.major_id) != 0;
    case SecurableClass::kType:
      for (int32_t id : types)
        if (id == e.major_id) return true;
      return false;
    case SecurableClass::kXmlSchemaCollection:
      return c.xml_schema_collections.count(e.major_id) != 0 &&
             !Is(c.xml_schema_collections.at(e.major_id).schema_id, FixedPrincipal::kSys);
    case SecurableClass::kDataSpace:
      return c.data_spaces.count(e.major_id) != 0;
    case SecurableClass::kPartitionFunction:
      return c.partition_functions.count(e.major_id) != 0;
    case SecurableClass::kDatabaseFile:
      for (const auto& f : db.files)
        if (f.file_id == e.major_id) return true;
      return false;
    case SecurableClass::kObjectOrColumn:
    case SecurableClass::kParameter:
    case SecurableClass::kIndex:
      return property_objects.count(e.major_id) != 0;
    default:
      return false;
  }
}

void DatabaseScripter::Context::DatabaseLevelProperties(ScriptBuilder& b) const {
  // Filegroups and partition schemes (data spaces), and the files of each filegroup.
  for (const auto& [id, ds] : c.data_spaces)
    ExtendedProperties(b, SecurableClass::kDataSpace, id, 0, ds.type == "PS" ? "PARTITION SCHEME" : "FILEGROUP",
                       ds.name);
  // A file is addressed below its filegroup, so without a filegroup in the catalog the property
  // can only be a note.
  for (const auto& f : db.files) {
    auto ds = c.data_spaces.find(f.data_space_id);
    if (ds == c.data_spaces.end() || ds->second.type == "PS")
      PropertyNotes(b, SecurableClass::kDatabaseFile, f.file_id, 0, "file " + L(f.name),
                    Is(f.type, catalog::FileType::kLog) ? "a log file belongs to no filegroup, which the property names"
                                                        : "its filegroup is not in the catalog read");
    else
      ExtendedProperties(b, SecurableClass::kDatabaseFile, f.file_id, 0, "FILEGROUP", ds->second.name,
                         "LOGICAL FILE NAME", f.name);
  }
  for (const auto& [id, pf] : c.partition_functions)
    ExtendedProperties(b, SecurableClass::kPartitionFunction, id, 0, "PARTITION FUNCTION", pf.name);
  for (const auto& [id, xc] : c.xml_schema_collections) {
    // PropertyHasPlace returns false for this collection, so its properties are noted in the last
    // loop.
    if (Is(xc.schema_id, FixedPrincipal::kSys)) continue;  // the built-in collection
    if (xc.xml_schema_namespace)
      ExtendedProperties(b, SecurableClass::kXmlSchemaCollection, id, 0, "SCHEMA", SchemaOf(xc.schema_id),
                         "XML SCHEMA COLLECTION", xc.name);
    else
      PropertyNotes(b, SecurableClass::kXmlSchemaCollection, id, 0,
                    "XML SCHEMA COLLECTION " + FullName(xc.schema_id, xc.name), "the collection is not scripted");
  }
  if (!b.BatchEmpty()) b.Go();
  // What no script of this database writes.
  for (const auto& [key, rows] : properties) {
    // The first row can speak for all, since PropertyHasPlace reads only the class and major id,
    // which rows under one key share. The empty test must come first because front() needs a row.
    if (rows.empty() || PropertyHasPlace(*rows.front())) continue;
    const auto& [class_, major_id, minor] = key;
    std::string what = ClassWord(class_) + " " + std::to_string(major_id);
    if (minor != 0) what += fmt::format(", {} {}", PartWord(class_), minor);
    std::string why = "this program does not script what it belongs to";
    if (Is(class_, SecurableClass::kObjectOrColumn) || Is(class_, SecurableClass::kParameter) ||
        Is(class_, SecurableClass::kIndex)) {
      why = "the object is not in what the scripts make";
    } else if (Is(class_, SecurableClass::kDatabasePrincipal)) {
      // When the principal is not found, the note keeps its number and the general reason.
      if (const catalog::DatabasePrincipal* p = Principal(major_id)) {
        what = "principal " + Q(p->name);
        // dbo and guest are in every database: their properties can be added here.
        if (Is(major_id, FixedPrincipal::kDbo) || Is(major_id, FixedPrincipal::kGuest)) {
          ExtendedProperties(b, SecurableClass::kDatabasePrincipal, major_id, 0, "USER", p->name);
          continue;
        }
        why = "a principal every database has";
      }
    } else if (Is(class_, SecurableClass::kSchema) || Is(class_, SecurableClass::kType) ||
               Is(class_, SecurableClass::kXmlSchemaCollection) || Is(class_, SecurableClass::kDataSpace) ||
               Is(class_, SecurableClass::kPartitionFunction) || Is(class_, SecurableClass::kDatabaseFile)) {
      why = "what it belongs to is not in the catalog read";
    }
    // This comes after the chain to replace its reason: a collection that is in the catalog and
    // still has no place can only be one in the sys schema.
    if (Is(class_, SecurableClass::kXmlSchemaCollection) && c.xml_schema_collections.count(major_id))
      why = "the built-in collection, which every database has";
    for (const catalog::ExtendedProperty* e : rows)
      b.Comment(CommentText(fmt::format("Extended property {} of {} is NOT scripted ({}): value {}", L(e->name), what,
                                        why, e->value ? L(*e->value) : std::string("NULL"))));
  }
  if (!b.BatchEmpty()) b.Go();
}

}  // namespace vantorel::tsql
