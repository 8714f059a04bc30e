#include "Catalog.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "NewFile.h"
#include "vexa/database/sqlite/ReadOnlyVfs.h"

namespace mkcatalog {

namespace {

struct Category {
    const char* top;
    std::vector<const char*> subs;  // empty: programs sit directly under the top category
    const char* keyword;  // a typical keyword of its programs
};

// Names are chosen so that no category path is a prefix of another.
const std::vector<Category> kCategories = {
    {"Audio & Music", {"Players", "Recorders", "Sound Editors", "Format Converters"}, "audio tool"},
    {"Business", {"Accounting", "Office Suites", "Project Planning"}, "office software"},
    {"Desktop", {"Screensavers", "Wallpapers", "Themes"}, "desktop enhancement"},
    {"Development", {"Compilers", "Code Editors", "Version Control", "Database Tools"}, "developer tool"},
    {"Education", {"Languages", "Mathematics", "Science"}, "learning software"},
    {"Games", {"Puzzle", "Arcade", "Card Games", "Strategy"}, "free game"},
    {"Graphics", {"Image Viewers", "Painting", "Icon Tools", "Screen Capture"}, "image editor"},
    {"Internet", {"Browsers", "Email", "File Sharing", "Web Authoring"}, "internet tool"},
    {"Security", {"Antivirus", "Encryption", "Firewalls", "Privacy"}, "security software"},
    {"Utilities", {"File Managers", "Disk Tools", "Backup", "Clipboard Tools"}, "system utility"},
    {"Video", {"Media Players", "Video Editing", "DVD Tools"}, "video software"},
    {"Font Collections", {}, "font pack"},
};

const char* const kAdjectives[] = {"Bright", "Swift", "Quiet", "Clever", "Handy", "Tiny",  "Smart", "Blue",
                                   "Simple", "Easy",  "Rapid", "Solid",  "Neat",  "Lucky", "Prime", "Calm"};
const char* const kNouns[] = {"Tune",   "Desk",  "Note",  "Byte",   "Pixel", "Wave",   "Frame", "Folder",
                              "Shield", "Spark", "Atlas", "Beacon", "Cloud", "Ledger", "Quill", "Vault"};
const char* const kKinds[] = {"Player", "Studio", "Manager", "Pro", "Lite", "Toolkit", "Organizer", "Master"};

// A small deterministic generator, so every run writes the same catalog.
struct Random {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

std::string slugOf(const std::string& name) {
    std::string slug;
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            slug.push_back(c);
        else if (c >= 'A' && c <= 'Z')
            slug.push_back(static_cast<char>(c - 'A' + 'a'));
        else if (!slug.empty() && slug.back() != '-')
            slug.push_back('-');
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug.empty() ? "program" : slug;
}

std::string description(Random& r, const std::string& category, bool longForm) {
    static const char* const features[] = {"Works with drag and drop from Explorer",
                                           "Keeps a history of the last 50 items",
                                           "Portable: runs from a USB stick without installation",
                                           "Small footprint: under 2 MB of memory",
                                           "Keyboard shortcuts for every command",
                                           "Exports reports as HTML or plain text",
                                           "Skins and a compact mode",
                                           "Command-line switches for batch use",
                                           "Automatic updates check (can be turned off)",
                                           "Multilingual interface with 12 languages"};
    std::string d = ";;; is a /// for " + category +
                    ". It is small, starts quickly and does one job well.\n\n"
                    "### Features\n\n";
    int n = 3 + static_cast<int>(r.below(3));
    for (int i = 0; i < n; ++i) d += std::string("* ") + features[r.below(10)] + "\n";
    d += "\n### Why ;;;?\n\n"
         "Unlike larger suites, this ///-style tool asks nothing of you: no account, no "
         "registration, no *toolbars*. Settings live in one file beside the program.\n";
    if (longForm) {
        d += "\n### Usage\n\n"
             "1. Start the program from the Start menu.\n"
             "2. Choose **File, Open** or drop a file on the window.\n"
             "3. Adjust the options in the side panel; changes apply at once.\n\n"
             "> Tip: hold Shift while starting to reset the window layout.\n";
    }
    d += "\n### System requirements\n\nWindows 2000, XP, Vista or 7; 16 MB of free disk space.\n";
    return d;
}

class Writer {
public:
    explicit Writer(sqlite3* db) : db_(db) {}
    ~Writer() {
        sqlite3_finalize(insertCategory_);
        sqlite3_finalize(insertSoft_);
    }

    // Makes the tables in the caller's transaction, or in one of its own.
    std::string prepare() {
        if (sqlite3_get_autocommit(db_) && !exec("BEGIN;")) return error();
        if (!exec("CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
                  "CREATE TABLE Quillory_softs (name TEXT, keyword TEXT, homeUrl TEXT, buyUrl TEXT,"
                  " downloadUrl TEXT, screenUrl TEXT, home TEXT, review TEXT, howto TEXT, faq TEXT,"
                  " license TEXT, affiliate TEXT, vendorID TEXT, productID TEXT, vendorRank TEXT,"
                  " attribute TEXT, earn TEXT, ad TEXT, belongto TEXT, created TEXT, modified TEXT,"
                  " download TEXT, buy TEXT, pr TEXT, linkme TEXT, total TEXT);"))
            return error();
        if (sqlite3_prepare_v2(db_, "INSERT INTO Quillory_categories VALUES (?,?,?)", -1, &insertCategory_, nullptr) !=
                SQLITE_OK ||
            sqlite3_prepare_v2(
                db_, "INSERT INTO Quillory_softs VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1,
                &insertSoft_, nullptr) != SQLITE_OK)
            return error();
        return {};
    }

    bool category(const std::string& keyword, const std::string& sequence, const std::string& belongto) {
        return insert(insertCategory_, {keyword, sequence, belongto});
    }

    bool soft(const std::vector<std::string>& values) { return insert(insertSoft_, values); }

    std::string finish() { return exec("COMMIT;") ? std::string() : error(); }
    std::string error() const { return sqlite3_errmsg(db_); }

private:
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool insert(sqlite3_stmt* s, const std::vector<std::string>& values) {
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, static_cast<int>(i + 1), values[i].c_str(), static_cast<int>(values[i].size()),
                              SQLITE_TRANSIENT);
        bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    }

    sqlite3* db_;
    sqlite3_stmt* insertCategory_ = nullptr;
    sqlite3_stmt* insertSoft_ = nullptr;
};

struct Program {
    std::string name;
    std::string total;  // empty: random
    std::string affiliate;  // "regnow" for the reseller's programs
    std::string downloadUrl;  // empty: derived from the name
    std::string buyUrl = "auto";  // "auto": derived; empty: freeware
    std::string attribute = "publish";
};

std::vector<std::string> programRow(Random& r, const Program& p, const std::string& leafPath,
                                    const char* categoryKeyword, const std::string& categoryName, bool longForm) {
    const std::string slug = slugOf(p.name);
    std::string vendor = slug.substr(0, slug.find('-'));
    std::string download =
        p.downloadUrl.empty() ? "http://files.example.net/" + slug + "/" + slug + "-setup.exe" : p.downloadUrl;
    std::string buy = p.buyUrl == "auto" ? "https://shop.example.com/buy/" + slug : p.buyUrl;
    std::string vendorId = p.affiliate == "regnow" ? std::to_string(1000 + r.below(9000)) : "";
    std::string productId = p.affiliate == "regnow" ? vendorId + "-" + std::to_string(1 + r.below(99)) : "";
    std::string total = p.total.empty() ? std::to_string(r.below(250000)) : p.total;
    std::string created = "2026-" + std::to_string(10 + r.below(3)) + "-" + std::to_string(10 + r.below(18));
    return {p.name,
            categoryKeyword,
            "http://www." + vendor + ".example.com/",
            buy,
            download,
            "http://img.quillory.example.org/shots/" + slug + ".png",
            description(r, categoryName, longForm),
            "",
            "",
            "",
            buy.empty() ? "Freeware" : "Shareware",
            p.affiliate,
            vendorId,
            productId,
            std::to_string(r.below(10)),
            p.attribute,
            "",
            "",
            leafPath + " | " + p.name,
            created,
            created,
            std::to_string(r.below(5000)),
            std::to_string(r.below(300)),
            std::to_string(r.below(8)),
            "",
            total};
}

// Programs with fixed properties that the sample catalog always holds.
std::vector<Program> fixedPrograms(const std::string& leaf) {
    if (leaf == "Audio & Music | Players")
        return {{"Quiet Tune Player", "900"},
                {"Bright Wave Player", "1200"},
                {"Kate's Jukebox", "15000"},
                {"Rapid Beat Player", "85"},
                {"Hidden Draft Player", "99999", "", "", "auto", "draft"}};
    if (leaf == "Utilities | Disk Tools")
        // The second name holds LIKE wildcards; the first would match it if
        // they were not escaped.
        return {{"100 Pro Clean-Up", "700"}, {"100% Clean_Up", "650"}};
    if (leaf == "Internet | Browsers")
        return {{"Handy Web Trial", "5000", "regnow", "http://www.reseller.example.net/trialware/handy-web.exe"},
                {"Swift Net Trial", "4000", "regnow", "http://dl.example.net/get?platformID=regnow&file=swift"},
                {"Broken Link Trial", "3000", "regnow", "http://dl.example.net/regnow/unknown-form.exe"},
                {"Plain Free Browser", "2000", "", "", ""}};
    return {};
}

}  // namespace

namespace {

// Writes the tables and their rows into db, committing them: in the caller's
// transaction when one is open.
std::string fillCatalog(sqlite3* db, int programs) {
    std::string error;
    {
        Writer w(db);
        error = w.prepare();
        Random r{programs ? static_cast<uint64_t>(programs) : 20261212u};
        std::set<std::string> used;
        const char* const subCodes = "123456789abcdefghijklmnopqrstuvwxyz";

        struct Leaf {
            std::string path;
            const char* keyword;
            std::string name;
        };
        std::vector<Leaf> leaves;
        for (size_t t = 0; error.empty() && t < kCategories.size(); ++t) {
            const Category& c = kCategories[t];
            char seq[3];
            std::snprintf(seq, sizeof seq, "%02d", static_cast<int>(t + 1));
            if (!w.category(c.top, seq, c.top)) error = w.error();
            if (c.subs.empty()) leaves.push_back({c.top, c.keyword, c.top});
            for (size_t s = 0; error.empty() && s < c.subs.size(); ++s) {
                std::string subPath = std::string(c.top) + " | " + c.subs[s];
                if (!w.category(c.subs[s], std::string(seq) + subCodes[s], subPath)) error = w.error();
                leaves.push_back({subPath, c.keyword, c.subs[s]});
            }
        }

        auto add = [&](const Leaf& leaf, Program p, bool longForm) {
            if (!used.insert(p.name).second) return;
            if (!w.soft(programRow(r, p, leaf.path, leaf.keyword, leaf.name, longForm))) error = w.error();
        };
        if (programs == 0) {
            for (const Leaf& leaf : leaves) {
                for (const Program& p : fixedPrograms(leaf.path)) add(leaf, p, true);
                int n = 6 + static_cast<int>(r.below(5));
                for (int i = 0; i < n && error.empty(); ++i) {
                    Program p;
                    p.name =
                        std::string(kAdjectives[r.below(16)]) + " " + kNouns[r.below(16)] + " " + kKinds[r.below(8)];
                    if (r.below(4) == 0) p.buyUrl.clear();  // freeware
                    add(leaf, p, i % 2 == 0);
                }
            }
        } else {
            for (int i = 0; i < programs && error.empty(); ++i) {
                const Leaf& leaf = leaves[static_cast<size_t>(i) % leaves.size()];
                char name[64];
                std::snprintf(name, sizeof name, "%s %s %07d", kAdjectives[r.below(16)], kNouns[r.below(16)], i);
                Program p;
                p.name = name;
                if (i % 7 == 0) {
                    p.affiliate = "regnow";
                    p.downloadUrl = "http://www.reseller.example.net/trialware/p" + std::to_string(i) + ".exe";
                }
                add(leaf, p, i % 3 == 0);
            }
        }
        if (error.empty()) error = w.finish();
    }
    return error;
}

}  // namespace

std::string writeCatalog(const std::string& path, int programs) {
    // The path is UTF-8 (as SQLite takes it); remove through a wide path on Windows.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(std::u8string(path.begin(), path.end())), ignored);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        std::string e = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return path + ": " + e;
    }
    std::string error = fillCatalog(db, programs);
    sqlite3_close(db);
    return error;
}

namespace {

// An SQLite connection closed however the install ends (its transaction, if
// one is open, rolled back with it).
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { close(); }
    void close() {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    std::string message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

bool inUse(int rc) {
    const int primary = rc & 0xff;  // an extended result code keeps its primary code in the low byte
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Up to `count` bytes of the file from `offset` on; fewer where it ends.
std::string bytesOf(const std::string& path, uint64_t offset, size_t count) {
    std::ifstream in(fsPath(path), std::ios::binary);
    std::string bytes(count, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(in ? count : static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

uint32_t bigEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// What sqlite3_serialize answers, freed with it.
struct Image {
    unsigned char* bytes = nullptr;
    sqlite3_int64 size = 0;
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() { sqlite3_free(bytes); }
};

// The sample catalog built in memory, over a copy of the database `judged`
// holds open in a read transaction when `copied`, and read back whole.
// `error` says why not.
struct Built {
    Image image;
    std::string error;
};

void buildSample(Built& built, const std::string& path, sqlite3* judged, bool copied) {
    Handle memory;
    // A database in memory of this connection's own: no file, no file beside it.
    if (sqlite3_open_v2("file:sample?vfs=memdb", &memory.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        built.error = path + ": " + memory.message();
        return;
    }
    if (copied) {
        // Read in the judging's own read transaction: what is copied is what
        // was judged, a WAL database's WAL file included. The copy is a file
        // of its own, with no WAL file: its header says so (as SQLite's own
        // does once a database leaves WAL mode).
        Image copy;
        copy.bytes = sqlite3_serialize(judged, "main", &copy.size, 0);
        if (!copy.bytes || copy.size < 100) {
            built.error = path + ": the database cannot be read whole: " + sqlite3_errmsg(judged);
            return;
        }
        copy.bytes[18] = copy.bytes[19] = 1;
        // Handed over: freed with the connection, or at once when it fails.
        const int taken =
            sqlite3_deserialize(memory.db, "main", std::exchange(copy.bytes, nullptr), copy.size, copy.size,
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
        if (taken != SQLITE_OK) {
            built.error = path + ": " + memory.message();
            return;
        }
    }
    if (std::string error = fillCatalog(memory.db, kSamplePrograms); !error.empty()) {
        built.error = path + ": " + error;
        return;
    }
    built.image.bytes = sqlite3_serialize(memory.db, "main", &built.image.size, 0);
    if (!built.image.bytes || built.image.size <= 0) built.error = path + ": the catalog built cannot be read back";
}

// The file a journal's last record names, as a writer leaves it when its
// transaction spans several databases: the file that lists their journals
// (SQLite's super-journal), which rolling the journal back reads and, when
// none of them names it back, deletes, whatever file it is. Empty when the
// journal names none. Read where SQLite reads it, at the journal's end: the
// name, its length, a checksum and an eight-byte mark. Any name is taken,
// whether or not its checksum would make SQLite follow it.
std::string superJournalOf(const std::string& journal) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(fsPath(journal), ec);
    if (ec || size < 16) return {};
    const std::string tail = bytesOf(journal, size - 16, 16);
    static const unsigned char kMark[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    if (tail.size() != 16 || std::memcmp(tail.data() + 8, kMark, sizeof kMark) != 0) return {};
    const uint32_t length = bigEndian32(tail, 0);
    if (length == 0 || length > size - 16) return {};
    std::string name = bytesOf(journal, size - 16 - length, length);
    name.resize(std::strlen(name.c_str()));  // as SQLite reads it: up to its first zero byte
    return name;
}

// True when a file that starts with `header` (its first 24 bytes, or fewer
// where it ends) starts as an SQLite database does: with the header text,
// or, should a bit of that text be damaged, with the three bytes every
// SQLite header holds at offsets 21 to 23 (which no other kind of file has
// there by design).
bool startsAsSQLite(const std::string& header) {
    static const char kText[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    if (header.size() >= sizeof kText && std::memcmp(header.data(), kText, sizeof kText) == 0) return true;
    return header.size() == 24 && header[21] == 64 && header[22] == 32 && header[23] == 32;
}

// Whether another program holds the database `db` has open reserved for a
// change it is making (a transaction that has begun to write, in a journal
// of its own), which it goes on to write into that very file.
bool beingWritten(sqlite3* db) {
    sqlite3_file* file = nullptr;
    int reserved = 0;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods &&
           file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && reserved != 0;
}

// Puts the sample catalog `built` in place of what `found` found at `path`
// (see putInPlace), and says what came of it (`note` says what it replaced).
// Not over a name whose journal or WAL file holds what a writer wrote for
// the file there: SQLite would take that for part of the sample (roll the
// sample back with it, or read it through it).
Installed place(const std::string& path, Found& found, const Built& built, const std::string& note,
                const std::function<void()>& beforePlacing) {
    if (!built.error.empty()) return {1, built.error};
    if (beforePlacing) beforePlacing();
    const std::string journalStart = bytesOf(path + "-journal", 0, 1);
    const bool journal = !journalStart.empty() && journalStart[0] != 0;  // a journal of zeros is no journal
    if (journal || vexa::database::sqlite::readonlyvfs::platform::sizeOf(path + "-wal").value_or(0) > 0)
        return {1, "the catalog " + path + " is left as it is: " + path + (journal ? "-journal" : "-wal") +
                       " holds what a program wrote for the file there, which SQLite would take for part of the "
                       "sample"};
    const Placed placed = putInPlace(path, found, built.image.bytes, static_cast<size_t>(built.image.size));
    const std::string remark = placed.text.empty() ? "" : "; " + placed.text;
    switch (placed.outcome) {
    case Placed::Done:
        return {0, "sample catalog installed: " + path + (note.empty() ? "" : " (" + note + ")") + remark};
    case Placed::Changed:
        return {1, "the catalog " + path + " is in use by another program: it changed after it was judged" + remark};
    case Placed::InUse: return {1, "the catalog " + path + " is in use by another program: " + placed.text};
    case Placed::Failed: break;
    }
    return {1, placed.text};
}

}  // namespace

Installed installSample(const std::string& path, const std::function<void()>& beforePlacing) {
    namespace readonlyvfs = vexa::database::sqlite::readonlyvfs;
    // SQLite writes the files beside a database, and deletes them, through
    // their names, and the file at the name is replaced: a link there would
    // lead to whatever file it names (and a deletion, under Wine, delete that
    // file), a second name of another file would change that file, and a
    // named pipe would hold the install. Looked at before anything is opened.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        if (const std::string why = readonlyvfs::notPlain(path + suffix, readonlyvfs::FileRole::Written); !why.empty())
            return {1, "the catalog " + path + " is left as it is: " + path + suffix + " " + why +
                           ", which SQLite would write or delete through"};
    }
    const std::string kept = "; it is left as it is";
    // A rollback of a journal that names another file would read that file
    // and may delete it: said at once. (The catalog is never rolled back
    // here: see below.)
    if (const std::string other = superJournalOf(path + "-journal"); !other.empty())
        return {1, "the catalog " + path + " cannot be rolled back: its journal names another file (" + other +
                       "), which a rollback reads and may delete" + kept};
    // Held from before it is judged until the sample replaces it: the sample
    // replaces only the file judged, unchanged, and only where the name still
    // leads to it (where it led to nothing, only while it still does).
    Found found(path);
    if (!found.refused().empty())
        return {1, "the catalog " + path + " is left as it is: " + path + " " + found.refused()};
    Built built;
    if (found.absent()) {
        buildSample(built, path, nullptr, false);
        return place(path, found, built, "", beforePlacing);
    }
    // Judged as the program reads it, through the read-only layer: nothing
    // is written, made or deleted through a name (a journal renamed over the
    // journal's name meanwhile is not rolled back, a file it names is never
    // opened, a link renamed over a file beside it is refused as it is
    // opened), and nothing converted (a WAL catalog stays one, its WAL file
    // as it was). A catalog a writer left half-written is kept as it is.
    const char* const layer = readonlyvfs::name();
    if (!layer)
        return {1, "the catalog " + path + " cannot be opened: the read-only file layer is not available" + kept};
    Handle h;
    int rc = sqlite3_open_v2(path.c_str(), &h.db, SQLITE_OPEN_READONLY, layer);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(h.db, 1);
        sqlite3_busy_timeout(h.db, 1000);  // as long as the application waits for a locked catalog
        // The layer makes no temporary file; the judging is kept in one read transaction.
        rc = h.exec("PRAGMA temp_store=MEMORY; BEGIN;");
    }
    int tables = 0;
    int pages = 0;
    if (rc == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        rc = sqlite3_prepare_v2(h.db,
                                "SELECT (SELECT count(*) FROM sqlite_master WHERE lower(name) IN "
                                "('quillory_categories', 'quillory_softs')), "
                                "(SELECT page_count FROM pragma_page_count);",
                                -1, &query, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(query);
        if (rc == SQLITE_ROW) {
            tables = sqlite3_column_int(query, 0);
            pages = sqlite3_column_int(query, 1);
            rc = SQLITE_OK;
        }
        sqlite3_finalize(query);
    }
    const std::string why = h.message();
    if (inUse(rc)) return {1, "the catalog " + path + " is in use by another program: " + why};
    if (rc == SQLITE_READONLY_ROLLBACK || (rc & 0xff) == SQLITE_CANTOPEN)
        if (const std::string refused = readonlyvfs::refusedFile(path); !refused.empty())
            return {1, "the catalog " + path + " is left as it is: " + refused +
                           ", which SQLite would write or delete through"};
    if (rc == SQLITE_READONLY_ROLLBACK)
        return {1, "the catalog " + path +
                       " cannot be read: it was left half-written by a program that stopped while writing it, and "
                       "its journal " +
                       path + "-journal is not rolled back here" + kept};
    if (rc == SQLITE_IOERR_SHMMAP)
        if (const std::string refused = readonlyvfs::refusedWalIndex(path); !refused.empty())
            return {1, "the catalog " + path + " cannot be read: its WAL file's index " + refused + kept};
    if ((rc & 0xff) == SQLITE_NOTADB) {
        // A damaged catalog is still the user's: only a file that does not
        // even start as an SQLite database is none.
        if (startsAsSQLite(found.read(0, 24)))
            return {1, "the catalog " + path + " cannot be read: " + why + ", though it starts as one does" + kept};
        // No SQLite database: no program holds it in a transaction. Written anew.
        h.close();
        buildSample(built, path, nullptr, false);
        return place(path, found, built, "replaced a file that is no catalog: " + why, beforePlacing);
    }
    if (rc != SQLITE_OK) return {1, "the catalog " + path + " cannot be read: " + why + kept};
    if (tables > 0) return {0, "a catalog is already installed: " + path};
    // The empty file, or the database without the catalog's tables (copied
    // whole: anything else it holds stays), gets them; not while another
    // program is writing it (an empty file may be a catalog another program
    // is making in a transaction).
    if (beingWritten(h.db)) return {1, "the catalog " + path + " is in use by another program: it is being written"};
    buildSample(built, path, h.db, pages > 0);
    h.close();  // nothing holds the file when it is replaced (Windows replaces no file held open)
    return place(path, found, built,
                 pages == 0 ? "replaced a file that is no catalog: the file is empty"
                            : "added to a database that held no catalog table",
                 beforePlacing);
}

}  // namespace mkcatalog
