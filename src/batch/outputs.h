// The batch chart's outputs as one table: each row a switch, the suffix of its file, its writer
// and whether it writes every view or one file for the whole job. The switches, their lines of
// --help, the check that no two outputs are one file and the names of further views all come
// from the rows, so that a new output is its writer and one row.
#pragma once

#include <cstddef>
#include <string>

struct BatchJob;

struct BatchOutput {
    // Its switch ("--png") and the name of the switch's value in --help ("OUT.png").
    const char* switchName;
    const char* valueName;
    // The suffix of its files: further views put their "-N" before it (batchPicturePath).
    const char* suffix;
    // True: one file for each view, written with the chart screen showing that view (its
    // command line included), numbered as further views are. False: one file for the whole job,
    // written once every view's files are.
    bool everyView;
    // Its lines of --help, each ending in a newline, the first starting with the switch and
    // its value as the other batch switches' lines do.
    const char* usage;
    // Writes the output's bytes into fd (a temporary file, a device, standard output) from the
    // screen as it is (everyView) or from the job (the machine then shows the last view's screen,
    // which the writer may change). False with the reason, which writeBatchOutput puts after the
    // file's name; the batch chart then ends with its status of a failed output.
    bool (*write)(const BatchJob& job, int fd, std::string& error);
};

extern const BatchOutput BATCH_OUTPUTS[];
extern const size_t BATCH_OUTPUT_COUNT;

// The row of that switch, or nullptr.
const BatchOutput* findBatchOutput(const std::string& switchName);

// Writes the output's file at path: "-" (STANDARD_STREAM_NAME) is standard output, written
// straight; any other name as writeNamedOutput writes a name the user gave. False with one line,
// "cannot write NAME: " and the reason, NAME being the path or "standard output".
bool writeBatchOutput(const BatchOutput& output, const BatchJob& job, const std::string& path,
                      std::string& error);
// The warning for a path whose ending (of any case) is another output's suffix and not this one's,
// as "--png chart.svg": the picture is still written, but under a name that says another format.
// Empty for a path of its own suffix, of a suffix no output has, or of none.
std::string batchSuffixWarning(const BatchOutput& output, const std::string& path);
