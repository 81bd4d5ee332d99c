// The baseline the next launches compare with, kept in the settings file's Report section.
#pragma once

#include <string>
#include <string_view>

/// Whether record_name may be stored as [Report] CompareWith: a record's file name that the
/// setting reads back as itself (no separator, "..", colon or control byte, nothing the
/// profile rules would trim or unquote).
bool StorableBaseline(std::string_view record_name);

/// Stores CompareWith=record_name in [Report] of the settings file at path, in one whole-file
/// replacement that keeps every other byte of the file (and its encoding). False, the file as
/// it was, when record_name is not storable or the file can't be read or written.
bool WriteCompareWith(const std::string& path, std::string_view record_name);
