/*
 * Supplies a main() for end-to-end tests in which one skev-standin process lives on main's stack
 * for the whole run, and g_standin points at it for the test class to read its codes, member ids
 * and base URL. The check given to runWindowTestAgainst fails with a message on stderr when the
 * standin is not ready. When it is ready, the check points ORVELLE_API_URL and ORVELLE_WEB_URL at
 * the standin's base URL and ORVELLE_CA_FILE at its certificate file.
 */
#pragma once

#include "standin_process.h"
#include "windowtest.h"

#include <cstdio>

// main() for an end-to-end test: one skev-standin with its demo data for the whole process.
inline StandinProcess* g_standin = nullptr;

// The plain form passes an empty QStringList, so the standin gets no further options.
#define ORVELLE_STANDIN_TEST_MAIN(TestClass) ORVELLE_STANDIN_TEST_MAIN_WITH(TestClass, QStringList())

// The same, with further command-line options for skev-standin (for example "--latest-version").
#define ORVELLE_STANDIN_TEST_MAIN_WITH(TestClass, standinArguments)                                          \
    int main(int argc, char** argv) {                                                                        \
        StandinProcess standin{standinArguments};                                                            \
        g_standin = &standin;                                                                                \
        TestClass test;                                                                                      \
        return runWindowTestAgainst(argc, argv, &test, [&] {                                                 \
            if (!standin.isReady()) {                                                                        \
                std::fprintf(stderr, "skev-standin did not start: %s\n", qPrintable(standin.errorString())); \
                return false;                                                                                \
            }                                                                                                \
            qputenv("ORVELLE_API_URL", standin.baseUrl().toUtf8());                                          \
            qputenv("ORVELLE_WEB_URL", standin.baseUrl().toUtf8());                                          \
            qputenv("ORVELLE_CA_FILE", standin.caFile().toUtf8());                                           \
            return true;                                                                                     \
        });                                                                                                  \
    }
