#include "engine/written_objects.h"

#include <optional>

namespace vantorel {
namespace {

constexpr std::string_view kWrapNote =
    "-- This batch runs from a variable: its text holds a line or a sequence that a batch";
constexpr std::string_view kWrapNote2 = "-- splitter or sqlcmd would take as a command of its own.";
constexpr std::string_view kWrapDeclare = "DECLARE @batch nvarchar(max);";
constexpr std::string_view kWrapFirstPiece = "SET @batch = N'";
constexpr std::string_view kBuiltInLogin = ": built-in login, passed over.";
constexpr std::string_view kTriggersEnabledNote =
    "-- Database triggers enabled on the source, now that this database's files have run:";
// "-- Database audit specification [name], now that this database's files have run:"
constexpr std::string_view kAuditSpecificationLead = "-- Database audit specification [";
constexpr std::string_view kAuditSpecificationEnd = "], now that this database's files have run:";

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }
bool IsComment(std::string_view line) { return line.starts_with("--"); }
bool IsGo(std::string_view line) { return line == "GO"; }
bool IsAuditSpecificationLead(std::string_view line) {
  return line.starts_with(kAuditSpecificationLead) && line.ends_with(kAuditSpecificationEnd);
}

// A quoted name, "[a]" or "[a].[b]" ("]]" inside a part), from the start of `text`; the
// length it takes, or nothing.
std::optional<size_t> QuotedNameLength(std::string_view text) {
  size_t i = 0;
  for (;;) {
    if (i >= text.size() || text[i] != '[') return std::nullopt;
    ++i;
    for (;;) {
      const size_t close = text.find(']', i);
      if (close == std::string_view::npos) return std::nullopt;
      if (close + 1 < text.size() && text[close + 1] == ']') {
        i = close + 2;
        continue;
      }
      i = close + 1;
      break;
    }
    if (i < text.size() && text[i] == '.' && i + 1 < text.size() && text[i + 1] == '[') {
      ++i;
      continue;
    }
    return i;
  }
}

bool IsTitle(std::string_view title) {
  if (title.empty() || title.front() < 'A' || title.front() > 'Z') return false;
  for (char c : title) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && c != ' ' && c != '-') return false;
  }
  return title.back() != ' ';
}

// A line inside the literal a batch is written from: its quotes are doubled.
std::string Unquoted(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    out += line[i];
    if (line[i] == '\'' && i + 1 < line.size() && line[i + 1] == '\'') ++i;
  }
  return out;
}

struct Batch {
  size_t first = 0;  // its first line
  size_t end = 0;    // past its last line (its GO, when it has one)
};

class Splitter {
 public:
  explicit Splitter(std::vector<std::string> lines) : lines_(std::move(lines)) {
    size_t start = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (IsGo(lines_[i])) {
        batches_.push_back({start, i + 1});
        start = i + 1;
      }
    }
    if (start < lines_.size()) batches_.push_back({start, lines_.size()});
    // The batches that enable the database's triggers and make its audit specifications
    // once all its files have run are written into the last script of the procedures file,
    // whichever that is: they are the file's, not that object's.
    files_own_.assign(lines_.size(), false);
    for (const Batch& b : batches_) {
      const size_t first = FirstNonBlank(b);
      if (first < b.end && (lines_[first] == kTriggersEnabledNote || IsAuditSpecificationLead(lines_[first])))
        for (size_t i = first; i < b.end; ++i) files_own_[i] = true;
    }
  }

  WrittenFile Split() {
    file_ = &file_storage_;
    bool in_database = false;
    for (const Batch& b : batches_) in_database = in_database || IsLead(b);
    std::vector<Start> starts = in_database ? DatabaseStarts() : ServerStarts();
    const std::string database = in_database ? FirstDatabase() : std::string();
    WrittenFile& file = *file_;
    size_t next = 0;  // the first line not yet given to an object or to the file
    for (size_t k = 0; k < starts.size(); ++k) {
      const Start& s = starts[k];
      // What comes before an object's first line is the object before it's, or the file's.
      Take(next, s.first, file.objects.empty() ? file.own_lines : file.objects.back().lines);
      WrittenObject o;
      o.database = database;
      o.kind = s.kind;
      o.name = s.name;
      Take(s.first, s.note_first, o.lines);
      Take(s.note_first, s.header, file.own_lines);
      next = s.header;
      file.objects.push_back(std::move(o));
    }
    Take(next, lines_.size(), file.objects.empty() ? file.own_lines : file.objects.back().lines);
    return std::move(file);
  }

 private:
  // Where an object begins: its first line, the file's note lines [note_first, header)
  // between its frame and its header, and its header (or the start of the variable its
  // header batch is written from).
  struct Start {
    size_t first = 0;
    size_t note_first = 0;
    size_t header = 0;
    std::string kind;
    std::string name;
  };

  void Take(size_t from, size_t to, std::vector<std::string>& into) {
    for (size_t i = from; i < to; ++i) (files_own_[i] ? file_->own_lines : into).push_back(std::move(lines_[i]));
  }

  size_t FirstNonBlank(const Batch& b) const {
    size_t i = b.first;
    while (i < b.end && IsBlank(lines_[i])) ++i;
    return i;
  }

  // The USE of the database or the guard after it (in any of the forms a database name
  // that sqlcmd would misread needs).
  bool IsLead(const Batch& b) const {
    const size_t first = FirstNonBlank(b);
    if (first >= b.end) return false;
    if (lines_[first].starts_with("IF DB_NAME() <> ")) return true;
    size_t statements = 0;
    std::string_view statement;
    for (size_t i = first; i < b.end; ++i) {
      const std::string& line = lines_[i];
      if (IsBlank(line) || IsComment(line) || IsGo(line)) continue;
      ++statements;
      statement = line;
    }
    if (statements == 0) return lines_[first].starts_with("-- This database's name holds");
    return statements == 1 && statement.starts_with("USE [") && statement.ends_with("];");
  }

  // The header among the comment lines that open the batch: the line it is on, or the
  // first line of the variable the batch is written from.
  bool HeaderOf(const Batch& b, size_t& at, std::string& kind, std::string& name) const {
    bool wrapped = false;
    size_t wrap_start = 0;
    for (size_t i = b.first; i < b.end; ++i) {
      const std::string& line = lines_[i];
      if (IsBlank(line)) continue;
      if (!wrapped && line == kWrapDeclare) {
        wrapped = true;
        wrap_start = i;
        if (i >= b.first + 2 && lines_[i - 2] == kWrapNote && lines_[i - 1] == kWrapNote2) wrap_start = i - 2;
        continue;
      }
      std::string_view text = line;
      std::string unquoted;
      if (wrapped) {
        if (text.starts_with(kWrapFirstPiece)) text.remove_prefix(kWrapFirstPiece.size());
        unquoted = Unquoted(text);
        text = unquoted;
      }
      if (!IsComment(text)) return false;
      if (ReadObjectHeader(text, kind, name)) {
        at = wrapped ? wrap_start : i;
        return true;
      }
    }
    return false;
  }

  std::vector<Start> DatabaseStarts() const {
    std::vector<Start> starts;
    std::optional<size_t> lead_first;  // the first line of the run of lead batches before this one
    for (size_t k = 0; k < batches_.size(); ++k) {
      const Batch& b = batches_[k];
      if (IsLead(b)) {
        if (!lead_first) lead_first = FirstNonBlank(b);
        continue;
      }
      Start s;
      if ((lead_first || k == 0) && HeaderOf(b, s.header, s.kind, s.name)) {
        s.first = lead_first ? *lead_first : s.header;
        s.note_first = lead_first ? b.first : s.header;
        // The note lines are the comment lines before the header; blank lines there stay
        // with the object.
        starts.push_back(std::move(s));
      }
      lead_first.reset();
    }
    return starts;
  }

  std::vector<Start> ServerStarts() const {
    std::vector<Start> starts;
    for (const Batch& b : batches_) {
      // Several headers may open one batch (a login passed over, then the next login).
      Batch rest = b;
      for (;;) {
        Start s;
        if (!HeaderOf(rest, s.header, s.kind, s.name)) break;
        s.first = s.note_first = s.header;
        const size_t header_line = FirstHeaderLine(s.header, rest.end);
        starts.push_back(std::move(s));
        rest.first = header_line + 1;
      }
    }
    return starts;
  }

  // The header line itself at or after `from` (past the variable's first lines).
  size_t FirstHeaderLine(size_t from, size_t end) const {
    std::string kind;
    std::string name;
    for (size_t i = from; i < end; ++i) {
      std::string_view text = lines_[i];
      if (text.starts_with(kWrapFirstPiece)) text.remove_prefix(kWrapFirstPiece.size());
      if (ReadObjectHeader(Unquoted(text), kind, name)) return i;
    }
    return from;
  }

  std::string FirstDatabase() const {
    for (const Batch& b : batches_) {
      if (!IsLead(b)) continue;
      for (size_t i = b.first; i < b.end; ++i) {
        const std::string& line = lines_[i];
        if (line.starts_with("USE [") && line.ends_with("];")) {
          const std::string_view quoted = std::string_view(line).substr(4, line.size() - 5);
          std::string name;
          for (size_t j = 1; j + 1 < quoted.size(); ++j) {
            name += quoted[j];
            if (quoted[j] == ']') ++j;
          }
          return name;
        }
      }
    }
    return {};
  }

  std::vector<std::string> lines_;
  std::vector<Batch> batches_;
  std::vector<bool> files_own_;  // lines of the file's own batches
  WrittenFile file_storage_;
  WrittenFile* file_ = nullptr;
};

}  // namespace

bool ReadObjectHeader(std::string_view line, std::string& kind, std::string& name) {
  if (!line.starts_with("-- ")) return false;
  const std::string_view rest = line.substr(3);
  if (rest.starts_with("[")) {
    const std::optional<size_t> n = QuotedNameLength(rest);
    if (!n || rest.substr(*n) != kBuiltInLogin) return false;
    kind = "Built-in login";
    name = std::string(rest.substr(0, *n));
    return true;
  }
  const size_t pos = rest.find(" [");
  if (pos == std::string_view::npos) return false;
  std::string_view title = rest.substr(0, pos);
  if (title.ends_with(':')) title.remove_suffix(1);
  if (!IsTitle(title)) return false;
  const std::string_view quoted = rest.substr(pos + 1);
  const std::optional<size_t> n = QuotedNameLength(quoted);
  if (!n || *n != quoted.size()) return false;
  kind = std::string(title);
  name = std::string(quoted);
  return true;
}

WrittenFile SplitWrittenObjects(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    pos = end + 1;
  }
  return Splitter(std::move(lines)).Split();
}

}  // namespace vantorel
