/*
 * Exercises the database wrapper against a real file that the sqlite3 command line tool writes
 * before each test. Statements are compiled from a shared database reference, stepped with Read or
 * Execute, and rewound with Reset before they are bound and run again. Failures come back as exact
 * message text through one helper, so the wording of errors is part of what these tests hold
 * fixed. Where a test must know what reached the file, it asks the tool again from a separate
 * process.
 */
#include "data/sql/Database.h"

#include "data/sql/SqlException.h"
#include "data/sql/Statement.h"
#include "support/TempDir.h"
#include "support/http/ToolProcess.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::RunToolOrFail;
using Testing::TempDir;

// A database made by the sqlite3 tool, so that the wrapper reads what SQLite itself wrote.
class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = (m_dir / "art.db").string();
        // The three rows cover the awkward cases: a blob with a zero byte in its middle, a row of
        // NULLs, and a flag of 5000000000, which does not fit in 32 bits. Several tests rely on
        // the ids 1 to 3 being taken.
        RunToolOrFail(
            {"sqlite3", m_path},
            "CREATE TABLE art (id INTEGER PRIMARY KEY, name TEXT, scale REAL, blob BLOB, flag INTEGER);"
            "INSERT INTO art VALUES (1, 'Sword', 1.5, X'410042', 1);"
            "INSERT INTO art VALUES (2, NULL, NULL, NULL, 0);"
            "INSERT INTO art VALUES (3, 'Big', 2.0, NULL, 5000000000);");
    }

    // Runs the action and returns the message of the SqlException it throws. When nothing is
    // thrown, the fixed text in parentheses comes back, so a comparison with an expected message
    // fails readably. Exceptions of other types are not caught here and end the test.
    std::string ErrorOf(const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const SqlException& error)
        {
            return error.what();
        }
        return "(no SqlException)";
    }

    TempDir m_dir;
    std::string m_path;
};

TEST_F(DatabaseTest, ReadsRowsWrittenBySqliteTool)
{
    RefPtr<Database> database = Database::OpenReadOnly(m_path);
    Statement query(database, "SELECT id, name, scale, blob, flag FROM art ORDER BY id");
    EXPECT_EQ(query.ColumnCount(), 5);

    ASSERT_TRUE(query.Read());
    EXPECT_EQ(query.GetInt32(0), 1);
    EXPECT_EQ(query.GetString(1), "Sword");
    EXPECT_DOUBLE_EQ(query.GetDouble(2), 1.5);
    // The length 3 is needed on the expected side, because a plain C string would stop at the zero
    // byte. The read must therefore take its length from SQLite and not from a terminator.
    EXPECT_EQ(query.GetString(3), std::string("A\0B", 3));
    EXPECT_TRUE(query.GetBool(4));
    EXPECT_FALSE(query.IsNull(1));

    ASSERT_TRUE(query.Read());
    EXPECT_TRUE(query.IsNull(1));
    // A NULL reads as an empty string without an error, so only IsNull tells the two apart.
    EXPECT_EQ(query.GetString(1), "");
    EXPECT_FALSE(query.GetBool(4));

    ASSERT_TRUE(query.Read());
    EXPECT_EQ(query.GetInt64(4), 5000000000LL);
    // The scale column is REAL, and SQLite itself turns the number into text when a string is
    // asked for, giving "2.0" and not "2".
    EXPECT_EQ(query.GetString(2), "2.0");

    EXPECT_FALSE(query.Read());
}

TEST_F(DatabaseTest, ColumnReadsOutsideTheCurrentRowThrow)
{
    RefPtr<Database> database = Database::OpenReadOnly(m_path);
    const std::string outOfRange = "Column out of range or past the end of the result set.";
    Statement query(database, "SELECT id, name FROM art WHERE id = 1");
    // No row is current until the first Read, so even the valid column 0 is refused, with the same
    // message as a bad index.
    EXPECT_EQ(ErrorOf([&] { query.GetInt32(0); }), outOfRange);
    ASSERT_TRUE(query.Read());
    // Two columns are selected, so the valid indexes are 0 and 1; 2 and -1 are the nearest values
    // outside on either side.
    EXPECT_EQ(ErrorOf([&] { query.GetInt32(2); }), outOfRange);
    EXPECT_EQ(ErrorOf([&] { query.GetInt32(-1); }), outOfRange);
    EXPECT_FALSE(query.Read());
    EXPECT_EQ(ErrorOf([&] { query.GetString(0); }), outOfRange);

    // Reset puts the statement back before its first row, so columns stay unreadable until Read is
    // called again.
    query.Reset();
    EXPECT_EQ(ErrorOf([&] { query.GetInt32(0); }), outOfRange);

    Statement empty(database, "SELECT id FROM art WHERE id > 100");
    EXPECT_FALSE(empty.Read());
    EXPECT_EQ(ErrorOf([&] { empty.GetInt64(0); }), outOfRange);
}

TEST_F(DatabaseTest, BindsByIndexAndNameAndReusesAfterReset)
{
    RefPtr<Database> database = Database::Open(m_path, true, false);
    // Named parameters take numbers in order of appearance: :id is 1, :name is 2 and :scale is 3.
    // The explicit ?4 and ?5 follow on from them, so both ways of binding meet in one statement.
    Statement insert(database,
                     "INSERT INTO art (id, name, scale, blob, flag) VALUES (:id, :name, :scale, ?4, ?5)");
    insert.BindInt32(":id", 10);
    insert.BindString(":name", std::string("x\0y", 3));
    insert.BindDouble(":scale", 0.25);
    insert.BindNull(4);
    insert.BindBool(5, true);
    insert.Execute();
    insert.Reset();
    // Reset alone keeps the bound values in SQLite. Clearing them turns the parameters not bound
    // again into NULL, which is why row 11 has no name further down.
    insert.ClearBindings();
    insert.BindInt64(":id", 11);
    insert.Execute();

    Statement query(database, "SELECT name, scale, blob, flag FROM art WHERE id = @id");
    query.BindInt32("@id", 10);
    ASSERT_TRUE(query.Read());
    EXPECT_EQ(query.GetString(0), std::string("x\0y", 3));
    EXPECT_DOUBLE_EQ(query.GetDouble(1), 0.25);
    EXPECT_TRUE(query.IsNull(2));
    EXPECT_EQ(query.GetInt32(3), 1);
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the Reset must
    // come before the new id.
    query.Reset();
    query.BindInt32("@id", 11);
    ASSERT_TRUE(query.Read());
    EXPECT_TRUE(query.IsNull(0));

    // Rows 10 and 11 are counted by another process, which shows that both inserts reached the
    // file while this connection is still open.
    EXPECT_EQ(RunToolOrFail({"sqlite3", m_path, "SELECT count(*) FROM art WHERE id >= 10;"}), "2\n");
}

TEST_F(DatabaseTest, FailuresNameTheOperation)
{
    RefPtr<Database> database = Database::Open(m_path, true, false);
    EXPECT_EQ(ErrorOf([&] { Statement(database, "SELECT id FROM nowhere"); }),
              "New ('SELECT id FROM nowhere'): no such table: nowhere");
    // Text of blanks and comments compiles without an error but yields no statement, so the
    // wrapper has to report this case in its own words.
    EXPECT_EQ(ErrorOf([&] { Statement(database, "  -- only a comment"); }),
              "New ('  -- only a comment'): No statement.");
    EXPECT_EQ(ErrorOf([&] { Statement(database, ""); }), "New (''): No statement.");

    Statement select(database, "SELECT id FROM art");
    // A rfind from position 0 that returns 0 means "starts with". Only the prefix is fixed here,
    // not the reason that follows it.
    EXPECT_EQ(ErrorOf([&] { select.Execute(); }).rfind("Execute: ", 0), 0u);

    Statement named(database, "SELECT id FROM art WHERE id = :id");
    EXPECT_EQ(ErrorOf([&] { named.BindInt32(":other", 1); }), "Parameter name ':other' not found.");
    EXPECT_EQ(ErrorOf([&] { named.BindInt32(7, 1); }), "BindInt32: column index out of range");
    // BindBool reports its failure under the name BindInt32, the same text as the integer call
    // above.
    EXPECT_EQ(ErrorOf([&] { named.BindBool(7, true); }), "BindInt32: column index out of range");
    EXPECT_EQ(ErrorOf([&] { named.BindString(7, "a"); }), "BindString: column index out of range");
    EXPECT_EQ(ErrorOf([&] { named.BindNull(7); }), "BindNull: column index out of range");

    Statement duplicate(database, "INSERT INTO art (id) VALUES (1)");
    EXPECT_EQ(ErrorOf([&] { duplicate.Execute(); }), "Execute: UNIQUE constraint failed: art.id");
    // RETURNING makes the insert produce a row, so it is stepped with Read, and the same
    // constraint failure then carries the prefix of Read.
    Statement reading(database, "INSERT INTO art (id) VALUES (1) RETURNING id");
    EXPECT_EQ(ErrorOf([&] { reading.Read(); }), "Read: UNIQUE constraint failed: art.id");

    RefPtr<Database> readOnly = Database::OpenReadOnly(m_path);
    Statement write(readOnly, "DELETE FROM art");
    EXPECT_EQ(ErrorOf([&] { write.Execute(); }), "Execute: attempt to write a readonly database");
}

TEST_F(DatabaseTest, ExecuteRunsEveryStatementOfItsText)
{
    RefPtr<Database> database = Database::Open(m_path, true, false);
    // The inserts can only be compiled once the table exists, so each statement has to run before
    // the next one is compiled. The comment and blanks after the last semicolon must not count as
    // an empty statement, although blank text on its own is an error.
    database->Execute("CREATE TABLE log (at INTEGER, text TEXT);\n"
                      "INSERT INTO log VALUES (unixepoch('2020-01-01'), 'a');\n"
                      "INSERT INTO log VALUES (2, 'b'); -- trailing comment\n  ");
    database->Flush();
    EXPECT_EQ(RunToolOrFail({"sqlite3", m_path, "SELECT at, text FROM log ORDER BY at;"}),
              "2|b\n1577836800|a\n");

    // The message quotes the text still to be compiled, beginning right after the first semicolon,
    // hence the leading space inside the quotes.
    EXPECT_EQ(
        ErrorOf([&]
                { database->Execute("INSERT INTO log VALUES (3, 'c'); INSERT INTO missing VALUES (1);"); }),
        "New (' INSERT INTO missing VALUES (1);'): no such table: missing");
    EXPECT_EQ(ErrorOf([&] { database->Execute("   "); }), "New ('   '): No statement.");
}

TEST_F(DatabaseTest, OpenModesFollowTheFlags)
{
    std::string missing = (m_dir / "chat.db").string();
    try
    {
        Database::OpenReadOnly(missing);
        ADD_FAILURE() << "opened a missing file";
    }
    catch (const FileException& error)
    {
        EXPECT_STREQ(error.what(), ("SQLite file exception for file " + missing + ".").c_str());
    }
    // With the last flag false a missing file is an error, and the failed attempt must not leave
    // an empty file behind. The same call with true creates it below.
    EXPECT_THROW(Database::Open(missing, true, false), FileException);
    EXPECT_FALSE(std::filesystem::exists(missing));

    RefPtr<Database> created = Database::Open(missing, true, true);
    created->Execute("CREATE TABLE t (x)");
    EXPECT_TRUE(std::filesystem::exists(missing));
    EXPECT_EQ(RunToolOrFail({"sqlite3", missing, ".tables"}), "t\n");
}

TEST_F(DatabaseTest, StatementKeepsItsDatabaseOpenAndMoves)
{
    // The local database reference ends with the lambda, so the returned statement has to hold the
    // connection open by itself. The explicit std::move forces a real move, which a plain return
    // of the local could leave out.
    Statement moved = [&]
    {
        RefPtr<Database> database = Database::OpenReadOnly(m_path);
        Statement query(database, "SELECT name FROM art WHERE id = 1");
        return Statement(std::move(query));
    }();
    ASSERT_TRUE(moved.Read());
    EXPECT_EQ(moved.GetString(0), "Sword");
    EXPECT_THROW(Statement(RefPtr<Database>(), "SELECT 1"), NullPointerException);
    RefPtr<Database> database = Database::OpenReadOnly(m_path);
    EXPECT_THROW(Statement(database, static_cast<const char*>(nullptr)), NullPointerException);
}

} // namespace
} // namespace Corvanth
