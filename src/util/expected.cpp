// Keeps the util module a library while its first sources are header-only.
#include "util/expected.hpp"
