// The hardware set-up: the video configuration and the printer port asked on two menu screens and
// kept between runs in the 82-byte setup file "kalvo.sys" (a 79-byte notice, then videoConfig,
// printerPort and spareSetting, one byte each), read once at start-up and applied to the screen.
#include "shell/setup.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/console.h"
#include "pc/files.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/savedfiles.h"
#include "shell/header.h"
#include "textscreen/attributes.h"
#include "textscreen/screen.h"
#include "textscreen/widgets.h"

static const char SETUP_NOTICE[] =
    "KALVO 1.0 set-up file (c) 1987 Kalvo Graphics. Video and printer choices follow";
static_assert(sizeof SETUP_NOTICE - 1 == SETUP_NOTICE_LENGTH);

static const char* const VIDEO_ITEMS[] = {
    " EGA System (see note)  ",
    " Hercules mono-graphics ",
    " Other                  ",
};
static const char* const PRINTER_ITEMS[] = {
    " Printer on LPT1 ",
    " Printer on LPT2 ",
    " Printer on LPT3 ",
    " No Printer      ",
};

// Every setup-file failure ends here: the message is already on the screen.
[[noreturn]] static void endSetupFailure(int fd) {
    if (fd >= 0) close(fd);
    pcExit(SETUP_FAILURE_EXIT_STATUS);
}

// Reads until count bytes have come or the file ends. Returns the bytes read, or -1 on an error.
static ssize_t readFully(int fd, uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t got = read(fd, bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Ends the program with the system's words for the failure just seen.
[[noreturn]] static void endSetupWriteFailure() {
    clearScreen(0x07);
    dosPerror("setup");
    endSetupFailure(-1);
}

[[noreturn]] static void endSetupRefusal(const std::string& path, const char* why) {
    clearScreen(0x07);
    dosPrintf("setup: %s %s; it is not written\n", path.c_str(), why);
    endSetupFailure(-1);
}

static void writeSetupFile() {
    // An existing file (under any case of its name) keeps its name, its permissions and the bytes
    // after the 82nd. The new file is written whole under a temporary name beside it and then
    // renamed into place, so that a full disk or a killed program never leaves a short file.
    std::string path = dosHostName(SETUP_FILE_NAME);
    std::string bytes(SETUP_NOTICE, SETUP_NOTICE_LENGTH);
    bytes += static_cast<char>(hardwareConfig.videoConfig);
    bytes += static_cast<char>(hardwareConfig.printerPort);
    bytes += static_cast<char>(hardwareConfig.spareSetting);
    const size_t layoutBytes = bytes.size();
    mode_t mode = 0666;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
        // Never written through: the file a link points at is not ours to change.
        if (S_ISLNK(info.st_mode)) endSetupRefusal(path, "is a symbolic link");
        if (!S_ISREG(info.st_mode)) {
            // The system's own words where it has some (a directory, a named pipe without a
            // reader); not blocking, so that a named pipe fails at once.
            int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) endSetupWriteFailure();
            close(fd);
            endSetupRefusal(path, "is not a regular file");
        }
        // A file the user may not write stays as it is.
        if (access(path.c_str(), W_OK) != 0) endSetupWriteFailure();
        mode = info.st_mode & 07777;
        if (static_cast<size_t>(info.st_size) > layoutBytes) {
            int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 || lseek(fd, static_cast<off_t>(layoutBytes), SEEK_SET) < 0) {
                if (fd >= 0) close(fd);
                endSetupWriteFailure();
            }
            uint8_t chunk[4096];
            for (;;) {
                ssize_t got = readFully(fd, chunk, sizeof chunk);
                if (got < 0) {
                    close(fd);
                    endSetupWriteFailure();
                }
                bytes.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(got));
                if (static_cast<size_t>(got) < sizeof chunk) break;
            }
            close(fd);
        }
    }
    std::string error;
    if (!writeFileReplacing(path, bytes, error, true, mode)) endSetupWriteFailure();
}

// Shows a notice on a cleared screen at the given column, waits for a key.
static void noticeAndKey(int16_t column, const char* const* lines, int16_t firstRow,
                         int16_t lineCount) {
    clearScreen(0x07);
    for (int16_t i = 0; i < lineCount; ++i)
        writeText(currentPage, static_cast<int16_t>(firstRow + i), column, lines[i]);
    writeText(currentPage, 22, column, "Press Any Key . . .");
    flushKeys();
    getKey();
}

void hardwareSetup() {
    for (;;) {
        drawHeader(" Set-Up ");
        clearWorkArea();
        showMenuHelp(0x18, 0x19, "[ESCAPE] exits Kalvo (sends you to DOS).");
        setBoxStyle(1);
        drawBox(currentPage, 17, 0, 20, 79);
        setBoxStyle(2);
        writeText(currentPage, 18, 4,
                  "Note:  An EGA system must have an Enhanced Graphics Adapter (EGA card)");
        writeText(currentPage, 19, 4,
                  "    with 256-K video RAM, and an Enhanced Color Display (EGA monitor).");
        writeText(currentPage, 9, 19, "Select your current video configuration:");
        const MenuLayout videoLayout = {11, 28, 3, 0};
        int16_t video =
            menuSelect(currentPage, VIDEO_ITEMS, &videoLayout, normalAttr, highlightAttr);
        if (video == -1) quitProgram();
        if (video != 0) {
            // Only the EGA system is supported; nothing is written to the file.
            static const char* const lines[] = {
                "KALVO Version 1.0 only works with EGA color graphics",
                "systems.  Watch for KALVO upgrades that will support",
                "other video configurations.",
            };
            noticeAndKey(12, lines, 4, 3);
            quitProgram();
        }
        hardwareConfig.videoConfig = VIDEO_EGA;

        showMenuHelp(0x18, 0x19, "[ESCAPE] takes you to previous screen.");
        clearWorkArea();
        writeText(currentPage, 6, 19, "Kalvo can print only on Epson FX dot-matrix");
        writeText(currentPage, 7, 19, "graphics printers (FX-80, FX-100, etc.)");
        writeText(currentPage, 8, 19, "or compatible printers.  The printer must be");
        writeText(currentPage, 9, 19, "connected to a parallel port (usually LPT1).");
        writeText(currentPage, 11, 19, "Select current printer setup:");
        const MenuLayout printerLayout = {13, 31, 4, 0};
        int16_t printer =
            menuSelect(currentPage, PRINTER_ITEMS, &printerLayout, normalAttr, highlightAttr);
        if (printer == -1) continue;
        if (printer == PRINTER_NONE) {
            static const char* const lines[] = {
                "Please watch for KALVO upgrades to support",
                "other output devices.",
            };
            noticeAndKey(10, lines, 6, 2);
            repeatChar(currentPage, 22, 10, ' ', 19);
        }
        hardwareConfig.printerPort = printer;
        hardwareConfig.spareSetting = 0;
        break;
    }
    clearWorkArea();
    writeText(currentPage, 11, 39, "Please Wait");
    writeSetupFile();
}

static void applyVideoConfig() {
    switch (hardwareConfig.videoConfig) {
    case VIDEO_EGA:
        setVideoMode(3);
        videoMode = 3;
        useColourAttributes();
        break;
    case VIDEO_HERCULES:
        setVideoMode(7);
        videoMode = 7;
        useMonochromeAttributes();
        break;
    case VIDEO_OTHER:
        // The text mode found at start is kept; a monochrome graphics screen becomes mode 7.
        if (videoMode == 15) {
            setVideoMode(7);
            videoMode = 7;
        } else if (videoMode == 3) {
            setVideoMode(3);
        }
        useMonochromeAttributes();
        break;
    default:
        // Any other value leaves the start-up mode and attributes in force.
        break;
    }
}

void loadSetup() {
    // Only an ordinary file is opened, and never waited for; a failure gives the system's reason
    // as the writer's message does.
    DosReadFile file = dosOpenForReading(SETUP_FILE_NAME);
    int fd = file.fd;
    if (fd < 0) {
        clearScreen(0x07);
        dosPrintf("setup: %s\n", file.reason.c_str());
        endSetupFailure(fd);
    }
    // The notice is read for its length only; any 79 bytes are accepted.
    uint8_t notice[SETUP_NOTICE_LENGTH];
    uint8_t settings[3];
    const struct {
        uint8_t* bytes;
        size_t count;
    } pieces[2] = {{notice, sizeof notice}, {settings, sizeof settings}};
    for (const auto& piece : pieces) {
        ssize_t got = readFully(fd, piece.bytes, piece.count);
        if (got < 0) {
            clearScreen(0x07);
            dosPerror("reading setup");
            endSetupFailure(fd);
        }
        if (static_cast<size_t>(got) < piece.count) {
            clearScreen(0x07);
            dosPrintf("error reading setup file\n");
            endSetupFailure(fd);
        }
    }
    close(fd);
    // The setting bytes are signed and widened.
    hardwareConfig.videoConfig = static_cast<int8_t>(settings[0]);
    hardwareConfig.printerPort = static_cast<int8_t>(settings[1]);
    hardwareConfig.spareSetting = static_cast<int8_t>(settings[2]);
    applyVideoConfig();
}
