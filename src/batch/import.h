// The spreadsheet import (kalvo --import FILE): a table exported as CSV or TSV becomes a data file
// that the program charts, with a scale chosen from its values and its labels made drawable, each
// change said as a warning; what no chart can show is refused at its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What importing a table found and made.
struct TableImport {
    // 0 when the data file was made, DATA_FILE_EXIT_STATUS when the table was refused.
    int status = 0;
    // The data file's bytes (CR LF line ends), empty for a refused table.
    std::string dataFile;
    // "LINE:COLUMN: warning: TEXT" for each change made to the table (a place of {0, 0}, for what
    // belongs to no cell, is "warning: TEXT"), in the order met, and last, for a refused table,
    // one "LINE:COLUMN: error: TEXT".
    std::vector<std::string> findings;
};

// Turns the bytes of a table into a data file. The first row holds the column labels (its first
// cell is the column axis title), the first column the row labels, the other cells the values;
// title is the row axis title and the data file's heading, source the name that its spare line
// gives. The cells are separated by tabs, semicolons or commas, whichever the first row has most
// of (outside quotes); quoted cells are read as RFC 4180 has them; a UTF-8 byte order mark, CR LF
// or CR line ends and blank rows are taken as they come; a file that is not UTF-8 is read as
// Latin-1. Numbers may use a decimal point or a decimal comma (told from the cells) with thousands
// separators, a currency sign ($, EUR, GBP: the scale's prefix or suffix) and "%". An empty cell
// is 0. Refused: negative values, more than 15 rows or columns of values, a table without numbers
// or with a cell that is not one, values too large or too small for the scale's texts.
TableImport importTable(const uint8_t* bytes, size_t size, const std::string& title,
                        const std::string& source);

// Imports the table at path (an ordinary file; "-" is standard input) and writes the data file at
// dataPath as a named output is written, or on standard output when dataPath is empty. title
// empty: the file's name without its folders and extension. Each finding is a line on standard
// error, "PATH:LINE:COLUMN: ...". Returns 0, or DATA_FILE_EXIT_STATUS when the table was refused
// or could not be read or written (one line on standard error).
int runTableImport(const std::string& path, const std::string& title, const std::string& dataPath);
