#pragma once
// Everything a record's owner needs: descriptions, reading, both writers.

#include "toml/json_form.hpp"
#include "toml/reader.hpp"
#include "toml/record.hpp"
#include "toml/writer.hpp"
