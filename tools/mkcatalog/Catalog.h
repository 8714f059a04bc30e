// Writes a catalog database: the categories table and the programs table the
// application reads. Every host in it is a reserved example domain.
#pragma once

#include <string>

namespace mkcatalog {

// The sample catalog: three dozen categories on two levels and a few hundred
// programs.
constexpr int kSamplePrograms = 0;

// Writes the catalog to path (replacing any file there). With programs = 0
// the sample catalog; otherwise a synthetic catalog of that many programs
// spread over the same categories. Returns an error text, empty on success.
std::string writeCatalog(const std::string& path, int programs = kSamplePrograms);

}  // namespace mkcatalog
