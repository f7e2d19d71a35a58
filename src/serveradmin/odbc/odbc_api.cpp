#include "serveradmin/odbc/odbc_api.h"

#include <algorithm>
#include <cstdlib>

#include "serveradmin/odbc/odbc_headers.h"

#include "base/encoding.h"
#include "base/error.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/odbc/access_token.h"
#include "serveradmin/odbc/odbc_errors.h"

namespace vantorel::odbc {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

std::u16string Wide(const std::string& utf8) { return Utf8ToUtf16(utf8); }
SQLWCHAR* W(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }
std::string Narrow(const SQLWCHAR* w, size_t chars) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w), chars));
}

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// A statement handle for the length of one Execute.
class Statement {
 public:
  // `query_timeout_s` (0: none) bounds each request of the statement.
  Statement(SQLHDBC dbc, int query_timeout_s) {
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_))) ThrowFor(SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
    if (query_timeout_s > 0 &&
        !Ok(SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(query_timeout_s)), 0)))
      Fail("SQLSetStmtAttr(SQL_ATTR_QUERY_TIMEOUT)");
  }
  ~Statement() {
    if (stmt_) {
      SQLFreeStmt(stmt_, SQL_CLOSE);
      SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT get() const { return stmt_; }
  [[noreturn]] void Fail(const char* what) { ThrowFor(SQL_HANDLE_STMT, stmt_, what); }

 private:
  SQLHSTMT stmt_ = nullptr;
};

std::optional<std::string> GetText(Statement& st, SQLUSMALLINT col) {
  std::u16string acc;
  SQLWCHAR buf[4096];
  constexpr SQLLEN kRoom = static_cast<SQLLEN>(sizeof buf - sizeof(SQLWCHAR));
  for (;;) {
    SQLLEN ind = 0;
    const SQLRETURN rc = SQLGetData(st.get(), col, SQL_C_WCHAR, buf, sizeof buf, &ind);
    if (rc == SQL_NO_DATA) break;
    if (!Ok(rc)) st.Fail("SQLGetData");
    if (ind == SQL_NULL_DATA) return std::nullopt;
    const bool complete = ind != SQL_NO_TOTAL && ind <= kRoom;
    const SQLLEN bytes = complete ? ind : kRoom;
    acc.append(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(bytes) / sizeof(SQLWCHAR));
    if (complete) break;
  }
  return Utf16ToUtf8(acc);
}

std::optional<std::string> GetBinary(Statement& st, SQLUSMALLINT col) {
  std::string acc;
  char buf[16384];
  for (;;) {
    SQLLEN ind = 0;
    const SQLRETURN rc = SQLGetData(st.get(), col, SQL_C_BINARY, buf, sizeof buf, &ind);
    if (rc == SQL_NO_DATA) break;
    if (!Ok(rc)) st.Fail("SQLGetData");
    if (ind == SQL_NULL_DATA) return std::nullopt;
    const bool complete = ind != SQL_NO_TOTAL && ind <= static_cast<SQLLEN>(sizeof buf);
    acc.append(buf, complete ? static_cast<size_t>(ind) : sizeof buf);
    if (complete) break;
  }
  return acc;
}

ResultTable ReadTable(Statement& st, SQLSMALLINT ncols) {
  ResultTable t;
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(ncols); ++c) {
    SQLWCHAR name[512] = {};
    SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!Ok(SQLDescribeColW(st.get(), c, name, 511, &name_len, &type, &size, &digits, &nullable)))
      st.Fail("SQLDescribeCol");
    t.columns.push_back(Narrow(name, static_cast<size_t>(std::clamp<SQLSMALLINT>(name_len, 0, 511))));
    t.binary.push_back(type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY);
  }
  for (;;) {
    const SQLRETURN rc = SQLFetch(st.get());
    if (rc == SQL_NO_DATA) break;
    if (!Ok(rc)) st.Fail("SQLFetch");
    std::vector<std::optional<std::string>> row;
    row.reserve(t.columns.size());
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(ncols); ++c)
      row.push_back(t.binary[c - 1] ? GetBinary(st, c) : GetText(st, c));
    t.rows.push_back(std::move(row));
  }
  return t;
}

}  // namespace

OdbcEnvironment::OdbcEnvironment() {
  RegisterOdbcMessages();
  SQLHENV env = nullptr;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
    throw VError(err::FromServerNative(kNoNativeFallback), "no ODBC environment");
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  env_ = env;
}

OdbcEnvironment::~OdbcEnvironment() {
  if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::vector<DataSource> OdbcEnvironment::DataSources(bool user) {
  std::vector<DataSource> out;
  SQLUSMALLINT direction = user ? SQL_FETCH_FIRST_USER : SQL_FETCH_FIRST_SYSTEM;
  for (;;) {
    SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
    SQLWCHAR desc[512] = {};
    SQLSMALLINT name_len = 0, desc_len = 0;
    const SQLRETURN rc =
        SQLDataSourcesW(env_, direction, name, SQL_MAX_DSN_LENGTH + 1, &name_len, desc, 511, &desc_len);
    if (!Ok(rc)) break;
    out.push_back({Narrow(name, static_cast<size_t>(std::clamp<SQLSMALLINT>(name_len, 0, SQL_MAX_DSN_LENGTH))),
                   Narrow(desc, static_cast<size_t>(std::clamp<SQLSMALLINT>(desc_len, 0, 511)))});
    direction = SQL_FETCH_NEXT;
  }
  return out;
}

std::vector<std::string> OdbcEnvironment::Drivers() {
  std::vector<std::string> out;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLWCHAR desc[512] = {};
    SQLWCHAR attrs[2048] = {};
    SQLSMALLINT desc_len = 0, attrs_len = 0;
    const SQLRETURN rc = SQLDriversW(env_, direction, desc, 511, &desc_len, attrs, 2047, &attrs_len);
    if (!Ok(rc)) break;
    out.push_back(Narrow(desc, static_cast<size_t>(std::clamp<SQLSMALLINT>(desc_len, 0, 511))));
    direction = SQL_FETCH_NEXT;
  }
  return out;
}

OdbcConnection::OdbcConnection(std::shared_ptr<OdbcEnvironment> env) : env_(std::move(env)) {}

OdbcConnection::~OdbcConnection() {
  Disconnect();
  if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

void OdbcConnection::Connect(const std::string& connection_string, int login_timeout_s, int query_timeout_s,
                             const std::string* access_token) {
  Disconnect();
  query_timeout_s_ = query_timeout_s;
  // A handle that was given a token keeps pointing at its (wiped) bytes: a fresh one.
  if (dbc_ && token_set_) {
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
  }
  token_set_ = false;
  if (!dbc_) {
    SQLHDBC dbc = nullptr;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env_->Handle(), &dbc)))
      ThrowFor(SQL_HANDLE_ENV, env_->Handle(), "SQLAllocHandle");
    dbc_ = dbc;
  }
  SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(login_timeout_s)),
                    0);
  // The driver manager keeps the pointer for the driver it loads on connecting: the
  // bytes stay the caller's until SQLDriverConnect has returned.
  if (access_token != nullptr &&
      !Ok(SQLSetConnectAttr(dbc_, kAccessTokenAttribute, const_cast<char*>(access_token->data()), SQL_IS_POINTER)))
    ThrowFor(SQL_HANDLE_DBC, dbc_, "SQLSetConnectAttr(SQL_COPT_SS_ACCESS_TOKEN)");
  token_set_ = access_token != nullptr;
  std::u16string text = Wide(connection_string);
  SQLWCHAR out[1024];
  SQLSMALLINT out_len = 0;
  const SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, W(text), SQL_NTS, out, 1024, &out_len, SQL_DRIVER_NOPROMPT);
  // The text held the password: wipe the copy.
  std::fill(text.begin(), text.end(), u'\0');
  std::fill(std::begin(out), std::end(out), SQLWCHAR{0});
  if (!Ok(rc)) ThrowFor(SQL_HANDLE_DBC, dbc_, "SQLDriverConnect");
  connected_ = true;
}

void OdbcConnection::Disconnect() {
  if (connected_ && dbc_) SQLDisconnect(dbc_);
  connected_ = false;
}

bool OdbcConnection::Alive() {
  if (!connected_) return false;
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (!Ok(SQLGetConnectAttr(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) return true;
  return dead == SQL_CD_FALSE;
}

namespace {

// The bound parameters of one statement: the values must outlive the execution.
struct BoundParameters {
  std::vector<std::u16string> values;
  std::vector<SQLLEN> lengths;
};

// Binds the parameters (wide text, in order of the "?" placeholders) and runs the batch.
SQLRETURN BindAndRun(Statement& st, const std::string& sql, const std::vector<std::optional<std::string>>& parameters,
                     BoundParameters& bound) {
  bound.values.assign(parameters.size(), {});
  bound.lengths.assign(parameters.size(), 0);
  for (size_t i = 0; i < parameters.size(); ++i) {
    const auto no = static_cast<SQLUSMALLINT>(i + 1);
    if (parameters[i]) {
      bound.values[i] = Wide(*parameters[i]);
      bound.lengths[i] = static_cast<SQLLEN>(bound.values[i].size() * sizeof(SQLWCHAR));
    } else {
      bound.lengths[i] = SQL_NULL_DATA;
    }
    const SQLULEN chars = std::max<SQLULEN>(bound.values[i].size(), 1);
    const SQLSMALLINT sql_type = chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    const SQLLEN buffer_bytes = static_cast<SQLLEN>(bound.values[i].size() * sizeof(SQLWCHAR));
    if (!Ok(SQLBindParameter(st.get(), no, SQL_PARAM_INPUT, SQL_C_WCHAR, sql_type, chars, 0, W(bound.values[i]),
                             buffer_bytes, &bound.lengths[i])))
      st.Fail("SQLBindParameter");
  }
  std::u16string text = Wide(sql);
  const SQLRETURN rc = SQLExecDirectW(st.get(), W(text), SQL_NTS);
  if (!Ok(rc) && rc != SQL_NO_DATA) st.Fail("SQLExecDirect");
  return rc;
}

constexpr int32_t kRowsNotAsDeclared = 321;

bool IsLob(catalog::ColumnType t) {
  return t == catalog::ColumnType::kNvarcharMax || t == catalog::ColumnType::kVarbinaryMax;
}

// One result set of declared types: the columns before the first large object bound, the
// rest read per row with SQLGetData.
void ReadTyped(Statement& st, SQLSMALLINT ncols, const std::vector<catalog::ResultColumn>& shape,
               catalog::ResultSet& out) {
  if (static_cast<size_t>(ncols) != shape.size())
    throw VError(kRowsNotAsDeclared, std::to_string(ncols) + " columns, expected " + std::to_string(shape.size()));
  size_t bound = 0;
  while (bound < shape.size() && !IsLob(shape[bound].type)) ++bound;
  struct Slot {
    int64_t integer = 0;
    std::vector<SQLWCHAR> text;
    SQLLEN indicator = 0;
  };
  std::vector<Slot> slots(bound);
  for (size_t c = 0; c < bound; ++c) {
    const auto col = static_cast<SQLUSMALLINT>(c + 1);
    Slot& s = slots[c];
    SQLRETURN rc;
    if (catalog::IsIntegerType(shape[c].type)) {
      rc = SQLBindCol(st.get(), col, SQL_C_SBIGINT, &s.integer, 0, &s.indicator);
    } else {
      // nvarchar(4000) at most (the queries cast to it), datetime as text.
      s.text.assign(shape[c].type == catalog::ColumnType::kDatetime ? 64 : 4001, 0);
      rc = SQLBindCol(st.get(), col, SQL_C_WCHAR, s.text.data(), static_cast<SQLLEN>(s.text.size() * sizeof(SQLWCHAR)),
                      &s.indicator);
    }
    if (!Ok(rc)) st.Fail("SQLBindCol");
  }
  for (;;) {
    const SQLRETURN rc = SQLFetch(st.get());
    if (rc == SQL_NO_DATA) break;
    if (!Ok(rc)) st.Fail("SQLFetch");
    for (size_t c = 0; c < bound; ++c) {
      const Slot& s = slots[c];
      if (s.indicator == SQL_NULL_DATA) {
        out.AppendNull();
      } else if (catalog::IsIntegerType(shape[c].type)) {
        out.AppendInt(s.integer);
      } else {
        const size_t room = s.text.size() - 1;
        const size_t chars =
            s.indicator == SQL_NO_TOTAL ? room : std::min(room, static_cast<size_t>(s.indicator) / sizeof(SQLWCHAR));
        std::string text = Narrow(s.text.data(), chars);
        if (shape[c].type == catalog::ColumnType::kDatetime && text.size() >= 19 && text[10] == ' ') text[10] = 'T';
        out.AppendText(text);
      }
    }
    for (size_t c = bound; c < shape.size(); ++c) {
      const auto col = static_cast<SQLUSMALLINT>(c + 1);
      const catalog::ColumnType t = shape[c].type;
      std::optional<std::string> v = t == catalog::ColumnType::kVarbinaryMax ? GetBinary(st, col) : GetText(st, col);
      if (!v) {
        out.AppendNull();
      } else if (t == catalog::ColumnType::kVarbinaryMax) {
        out.AppendBytes(*v);
      } else if (catalog::IsIntegerType(t)) {
        char* end = nullptr;
        const long long n = std::strtoll(v->c_str(), &end, 10);
        if (v->empty() || *end != '\0') throw VError(kRowsNotAsDeclared, shape[c].name + ": not an integer");
        out.AppendInt(n);
      } else {
        if (t == catalog::ColumnType::kDatetime && v->size() >= 19 && (*v)[10] == ' ') (*v)[10] = 'T';
        out.AppendText(*v);
      }
    }
  }
  SQLFreeStmt(st.get(), SQL_UNBIND);
}

}  // namespace

std::vector<ResultTable> OdbcConnection::Execute(const std::string& sql,
                                                 const std::vector<std::optional<std::string>>& parameters) {
  return GivingUpOnTimeout([&] { return ExecuteOnce(sql, parameters); });
}

std::vector<catalog::ResultSet> OdbcConnection::ExecuteTyped(
    const std::string& sql, const std::vector<const std::vector<catalog::ResultColumn>*>& shapes,
    const std::vector<std::optional<std::string>>& parameters) {
  return GivingUpOnTimeout([&] { return ExecuteTypedOnce(sql, shapes, parameters); });
}

template <class F>
auto OdbcConnection::GivingUpOnTimeout(F&& run) -> decltype(run()) {
  try {
    return run();
  } catch (const VError& e) {
    // A server that let the time pass may never answer again: the link is given up, as a
    // lost one is, and the next operation connects anew.
    if (e.Number() == err::FromServerNative(serveradmin::kNativeTimeout)) Disconnect();
    throw;
  }
}

std::vector<ResultTable> OdbcConnection::ExecuteOnce(const std::string& sql,
                                                     const std::vector<std::optional<std::string>>& parameters) {
  if (!connected_) throw VError(err::FromServerNative(kNoNativeFallback), "not connected");
  Statement st(dbc_, query_timeout_s_);
  BoundParameters bound;
  SQLRETURN rc = BindAndRun(st, sql, parameters, bound);
  std::vector<ResultTable> tables;
  for (;;) {
    SQLSMALLINT ncols = 0;
    if (rc != SQL_NO_DATA) {
      if (!Ok(SQLNumResultCols(st.get(), &ncols))) st.Fail("SQLNumResultCols");
      if (ncols > 0) tables.push_back(ReadTable(st, ncols));
    }
    rc = SQLMoreResults(st.get());
    if (rc == SQL_NO_DATA) break;
    if (!Ok(rc)) st.Fail("SQLMoreResults");
  }
  return tables;
}

std::vector<catalog::ResultSet> OdbcConnection::ExecuteTypedOnce(
    const std::string& sql, const std::vector<const std::vector<catalog::ResultColumn>*>& shapes,
    const std::vector<std::optional<std::string>>& parameters) {
  if (!connected_) throw VError(err::FromServerNative(kNoNativeFallback), "not connected");
  Statement st(dbc_, query_timeout_s_);
  BoundParameters bound;
  SQLRETURN rc = BindAndRun(st, sql, parameters, bound);
  std::vector<catalog::ResultSet> sets;
  for (;;) {
    SQLSMALLINT ncols = 0;
    if (rc != SQL_NO_DATA) {
      if (!Ok(SQLNumResultCols(st.get(), &ncols))) st.Fail("SQLNumResultCols");
      if (ncols > 0) {
        if (sets.size() >= shapes.size())
          throw VError(kRowsNotAsDeclared, "more result sets than the " + std::to_string(shapes.size()) + " declared");
        sets.emplace_back(*shapes[sets.size()]);
        ReadTyped(st, ncols, *shapes[sets.size() - 1], sets.back());
      }
    }
    rc = SQLMoreResults(st.get());
    if (rc == SQL_NO_DATA) break;
    if (!Ok(rc)) st.Fail("SQLMoreResults");
  }
  return sets;
}

void OdbcConnection::ExecuteStreaming(const std::string& sql, const ColumnsSink& columns, const RowSink& row) {
  GivingUpOnTimeout([&] {
    if (!connected_) throw VError(err::FromServerNative(kNoNativeFallback), "not connected");
    Statement st(dbc_, query_timeout_s_);
    BoundParameters bound;
    SQLRETURN rc = BindAndRun(st, sql, {}, bound);
    for (;;) {
      SQLSMALLINT ncols = 0;
      if (rc != SQL_NO_DATA) {
        if (!Ok(SQLNumResultCols(st.get(), &ncols))) st.Fail("SQLNumResultCols");
        if (ncols > 0) break;
      }
      rc = SQLMoreResults(st.get());
      if (rc == SQL_NO_DATA) throw VError(kRowsNotAsDeclared, "no result set");
      if (!Ok(rc)) st.Fail("SQLMoreResults");
    }
    SQLSMALLINT ncols = 0;
    if (!Ok(SQLNumResultCols(st.get(), &ncols))) st.Fail("SQLNumResultCols");
    std::vector<std::string> names;
    std::vector<bool> binary;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(ncols); ++c) {
      SQLWCHAR name[512] = {};
      SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      if (!Ok(SQLDescribeColW(st.get(), c, name, 511, &name_len, &type, &size, &digits, &nullable)))
        st.Fail("SQLDescribeCol");
      names.push_back(Narrow(name, static_cast<size_t>(std::clamp<SQLSMALLINT>(name_len, 0, 511))));
      binary.push_back(type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY);
    }
    columns(names);
    std::vector<std::optional<std::string>> cells(names.size());
    for (;;) {
      const SQLRETURN fetched = SQLFetch(st.get());
      if (fetched == SQL_NO_DATA) break;
      if (!Ok(fetched)) st.Fail("SQLFetch");
      for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(ncols); ++c)
        cells[c - 1] = binary[c - 1] ? GetBinary(st, c) : GetText(st, c);
      row(cells);
    }
    // The rest of the batch (none is sent), so that the connection is free for the next.
    while (Ok(SQLMoreResults(st.get()))) {
    }
  });
}

}  // namespace vantorel::odbc
