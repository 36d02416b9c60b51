#pragma once
// Another process's connection to a database that holds its write lock for as long as it lives
// (BEGIN IMMEDIATE, committed at the end). Header-only: a program that uses it links SQLite.

#include <sqlite3.h>

#include <string>

namespace support {

struct WriteLock {
    explicit WriteLock(const std::string& db) {
        sqlite3_open(db.c_str(), &conn);
        sqlite3_exec(conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~WriteLock() {
        sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(conn);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    sqlite3* conn = nullptr;
};

}  // namespace support
