/*
 * Asks the user for a file name or a yes/no answer by running zenity or kdialog as a child process
 * and reading its exit code and output. showFileDialog and askYesNo record the request, then take
 * a scripted answer if one is set, or else build the program's arguments and wait until it ends.
 * The script and the records are globals without a lock, and a scripted answer stays in force
 * until it is replaced or cleared.
 */
#include "platform/dialog/platformDialog.h"

#include "platform/files/platformFiles.h"
#include "platform/window/platformWindow.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so the dialog program sees the same environment as this process, display
// settings included.
extern char** environ;

namespace platform {

namespace {

// SCRIPT_NONE lets the dialog program run; the other kinds answer in its place.
enum tScriptKind { SCRIPT_NONE, SCRIPT_NAME, SCRIPT_CANCEL, SCRIPT_ERROR };

// The name counts only for SCRIPT_NAME and the error only for SCRIPT_ERROR.
struct tScript {
    tScriptKind kind = SCRIPT_NONE;
    std::string name;
    unsigned error = 0;
};

tScript gScript;
tFileDialogRecord gLastRequest;
// A scripted answer to questions: -1 none, 0 no, 1 yes.
int gQuestionAnswer = -1;
tQuestionRecord gLastQuestion;

struct tFilter {
    std::string description;
    std::string patterns;
};

// The double-NUL list as pairs. A description without a pattern ends the list.
std::vector<tFilter> parseFilter(const char* list)
{
    std::vector<tFilter> filters;
    if (!list)
        return filters;
    const char* p = list;
    while (*p) {
        // With "Maps\0*.map;*.bak\0\0", p moves 5 bytes to the patterns and then 12 to the closing
        // NUL, which gives one pair.
        tFilter filter;
        filter.description = p;
        p += filter.description.size() + 1;
        if (!*p)
            break;
        filter.patterns = p;
        p += filter.patterns.size() + 1;
        filters.push_back(filter);
    }
    return filters;
}

// The chosen filter first: the dialog programs start with the first one they are given.
std::vector<tFilter> orderedFilters(const tFileDialogRequest& request)
{
    std::vector<tFilter> filters = parseFilter(request.filter);
    // filterIndex counts from 1. With 3 and the filters A, B, C, chosen is 2 and the order becomes
    // C, A, B. An index of 1, or one outside the list, leaves the order alone.
    const int chosen = request.filterIndex - 1;
    if (chosen > 0 && chosen < static_cast<int>(filters.size())) {
        // Copied out before the erase, which moves the later filters over its place.
        tFilter first = filters[chosen];
        filters.erase(filters.begin() + chosen);
        filters.insert(filters.begin(), first);
    }
    return filters;
}

std::string patternsSeparatedBy(const std::string& patterns, char separator)
{
    std::string text = patterns;
    for (char& c : text)
        if (c == ';')
            c = separator;
    return text;
}

// posix_spawn does not search PATH, so the full path is found here. An empty entry means the
// working folder: "/usr/bin::/bin" tries /usr/bin, then ".", then /bin.
std::string findProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string folders(path);
    size_t pos = 0;
    for (;;) {
        size_t end = folders.find(':', pos);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = folders.substr(pos, end - pos);
        candidate = (candidate.empty() ? std::string(".") : candidate) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // The last entry has no colon after it, so the search ends here with an empty answer.
        if (end == folders.size())
            return {};
        pos = end + 1;
    }
}

std::string initialFolder(const tFileDialogRequest& request)
{
    if (!request.initialDirectory || !*request.initialDirectory)
        return {};
    // The dialog programs take a folder from the root only (a relative one shows "Recent"
    // instead), and the engine names its data folder relative to the working folder.
    std::error_code error;
    std::string folder = std::filesystem::absolute(mapPath(request.initialDirectory), error).lexically_normal().string();
    // The ending slash tells zenity that this is a folder to open and not a file name to
    // preselect.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::vector<std::string> zenityArguments(const std::string& program, const tFileDialogRequest& request)
{
    std::vector<std::string> args = {program, "--file-selection"};
    if (request.title)
        args.push_back(std::string("--title=") + request.title);
    if (request.save)
        args.push_back("--save");
    const std::string folder = initialFolder(request);
    if (!folder.empty())
        args.push_back("--filename=" + folder);
    // zenity wants the description first and spaces between patterns, as in "Maps | *.map *.bak".
    for (const tFilter& filter : orderedFilters(request))
        args.push_back("--file-filter=" + filter.description + " | " + patternsSeparatedBy(filter.patterns, ' '));
    return args;
}

std::vector<std::string> kdialogArguments(const std::string& program, const tFileDialogRequest& request)
{
    std::vector<std::string> args = {program};
    if (request.title) {
        args.push_back("--title");
        args.push_back(request.title);
    }
    args.push_back(request.save ? "--getsavefilename" : "--getopenfilename");
    const std::string folder = initialFolder(request);
    // kdialog takes the folder and the filter by position, so a folder must be given even when
    // none was asked for; otherwise the filter would take its place.
    args.push_back(folder.empty() ? "." : folder);
    std::string filterText;
    for (const tFilter& filter : orderedFilters(request)) {
        if (!filterText.empty())
            filterText += '\n';
        // kdialog wants the patterns first and one filter a line, as in "*.map *.bak|Maps".
        filterText += patternsSeparatedBy(filter.patterns, ' ') + "|" + filter.description;
    }
    if (!filterText.empty())
        args.push_back(filterText);
    return args;
}

// Runs the program without a shell and collects its standard output. Answers the exit code,
// or -1 when it could not run or did not end normally.
int runProgram(const std::vector<std::string>& args, std::string* output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    // The child carries these actions out in order: the pipe has to become its standard output
    // before both original ends are closed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The pointers borrow the text of args, which outlives the spawn call. The list must end with
    // a null pointer.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end, or the read below would never see the end of the
    // output.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return -1;
    }
    char chunk[512];
    // The output is read to its end before waiting for the child: a child that fills the pipe
    // would block, and waiting first would then hang both. A read interrupted by a signal is tried
    // again.
    for (;;) {
        const ssize_t n = read(pipeEnds[0], chunk, sizeof(chunk));
        if (n > 0)
            output->append(chunk, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    // Collects the child so that it does not remain a zombie; an interrupted wait is repeated.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child ended by a signal has no exit code and answers -1, which runDialogProgram reports as
    // a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The arguments for zenity, else kdialog (each made from the program's path); empty when
// neither is found.
template <class tZenityArguments, class tKdialogArguments>
std::vector<std::string> dialogProgramArguments(tZenityArguments zenity, tKdialogArguments kdialog)
{
    // The arguments are built only for the program that was found, since each maker needs its
    // path. kdialog is looked for only when zenity is missing.
    if (std::string program = findProgram("zenity"); !program.empty())
        return zenity(program);
    if (std::string program = findProgram("kdialog"); !program.empty())
        return kdialog(program);
    return {};
}

// Runs the dialog program: true when it answered (exit code 0); false on cancel or no (exit code
// 1, error 0) or failure (error set).
bool runDialogProgram(const std::vector<std::string>& args, std::string* output, unsigned* error)
{
    if (args.empty()) {
        *error = FILE_DIALOG_NO_PROGRAM;
        return false;
    }
    const int code = runProgram(args, output);
    // The error is left as the caller set it, and both callers start from FILE_DIALOG_NO_ERROR.
    // That is how a cancel is told from a failure.
    if (code == 1)
        return false;
    if (code != 0) {
        *error = FILE_DIALOG_FAILURE;
        return false;
    }
    return true;
}

// Asks zenity, else kdialog. Answers false on cancel (error 0) or failure (error set).
bool askDialogProgram(const tFileDialogRequest& request, std::string* name, unsigned* error)
{
    std::string output;
    if (!runDialogProgram(
            dialogProgramArguments([&](const std::string& program) { return zenityArguments(program, request); },
                                   [&](const std::string& program) { return kdialogArguments(program, request); }),
            &output, error))
        return false;
    *name = output.substr(0, output.find('\n'));
    // An exit code of 0 with an empty first line counts as a cancel.
    return !name->empty();
}

// No is the default where the program lets it be chosen: a question asks before something is
// replaced. The text is no markup: file names may hold '&' and '<'.
std::vector<std::string> zenityQuestionArguments(const std::string& program, const char* title, const char* text,
                                                 bool yesByDefault)
{
    std::vector<std::string> args = {program, "--question", "--no-markup"};
    if (!yesByDefault)
        args.push_back("--default-cancel");
    if (title)
        args.push_back(std::string("--title=") + title);
    args.push_back(std::string("--text=") + (text ? text : ""));
    return args;
}

// There is no parameter for the default answer here, so yesByDefault has no effect when kdialog
// asks.
std::vector<std::string> kdialogQuestionArguments(const std::string& program, const char* title, const char* text)
{
    std::vector<std::string> args = {program};
    if (title) {
        args.push_back("--title");
        args.push_back(title);
    }
    args.push_back("--yesno");
    // An empty argument is still passed for a null text, because --yesno needs one after it.
    args.push_back(text ? text : "");
    return args;
}

// A saved name without an extension gets the default one, as the system dialogs do.
void addDefaultExtension(const tFileDialogRequest& request, std::string* name)
{
    const char* extension = request.defaultExtension;
    if (!request.save || !extension || !*extension || std::strpbrk(extension, "*?"))
        return;
    // Only a dot after the last separator counts as an extension. With "map" as the default,
    // "/maps.old/level" becomes "/maps.old/level.map", while "/maps/level.bak" stays as it is.
    const size_t lastPart = name->find_last_of("/\\");
    const size_t dot = name->rfind('.');
    if (dot != std::string::npos && (lastPart == std::string::npos || dot > lastPart))
        return;
    if (*extension != '.')
        *name += '.';
    *name += extension;
}

// Copies the request's strings, so the record stays valid after the caller's pointers are gone;
// null strings become empty. The filter is put together again from the parsed pairs, with a NUL
// after each part, so a description without a pattern does not appear in it.
void recordRequest(const tFileDialogRequest& request)
{
    gLastRequest.count++;
    gLastRequest.save = request.save;
    gLastRequest.filter.clear();
    for (const tFilter& filter : parseFilter(request.filter)) {
        gLastRequest.filter += filter.description + '\0';
        gLastRequest.filter += filter.patterns + '\0';
    }
    gLastRequest.filterIndex = request.filterIndex;
    gLastRequest.initialDirectory = request.initialDirectory ? request.initialDirectory : "";
    gLastRequest.title = request.title ? request.title : "";
    gLastRequest.defaultExtension = request.defaultExtension ? request.defaultExtension : "";
}

} // namespace

// Answers true with the chosen name in the buffer. On false, the error tells a cancel
// (FILE_DIALOG_NO_ERROR) from a failure; a null error pointer is allowed.
bool showFileDialog(const tFileDialogRequest& request, char* buffer, size_t bufferSize, unsigned* error)
{
    unsigned ignored = 0;
    if (!error)
        error = &ignored;
    *error = FILE_DIALOG_NO_ERROR;
    if (!buffer || bufferSize == 0) {
        *error = FILE_DIALOG_BUFFER_TOO_SMALL;
        return false;
    }
    // From here on every false answer leaves an empty string in the buffer.
    buffer[0] = '\0';
    // Recorded before the answer is known, so cancelled and failed dialogs are counted too.
    recordRequest(request);

    std::string name;
    bool chosen = false;
    switch (gScript.kind) {
    case SCRIPT_NAME:
        name = gScript.name;
        chosen = true;
        break;
    case SCRIPT_CANCEL:
        break;
    case SCRIPT_ERROR:
        *error = gScript.error;
        break;
    case SCRIPT_NONE:
        chosen = askDialogProgram(request, &name, error);
        break;
    }
    dropInputQueuedDuringDialog();
    if (!chosen)
        return false;

    addDefaultExtension(request, &name);
    // Checked after the extension is added, and with room for the closing NUL: a buffer of 8 bytes
    // takes a name of at most 7.
    if (name.size() >= bufferSize) {
        *error = FILE_DIALOG_BUFFER_TOO_SMALL;
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

// A failure answers false just as "no" does; only the error tells them apart.
bool askYesNo(const char* title, const char* text, unsigned* error, bool yesByDefault)
{
    unsigned ignored = 0;
    if (!error)
        error = &ignored;
    *error = FILE_DIALOG_NO_ERROR;
    gLastQuestion.count++;
    gLastQuestion.title = title ? title : "";
    gLastQuestion.text = text ? text : "";
    bool yes = gQuestionAnswer == 1;
    // A scripted answer skips the program but is still recorded above.
    if (gQuestionAnswer == -1) {
        std::string output;
        yes = runDialogProgram(
            dialogProgramArguments(
                [&](const std::string& program) { return zenityQuestionArguments(program, title, text, yesByDefault); },
                [&](const std::string& program) { return kdialogQuestionArguments(program, title, text); }),
            &output, error);
    }
    dropInputQueuedDuringDialog();
    return yes;
}

// A null name is kept as an empty one. Unlike an empty name from the dialog program, it still
// counts as chosen.
void setFileDialogAnswer(const char* name)
{
    gScript.kind = SCRIPT_NAME;
    gScript.name = name ? name : "";
}

void setFileDialogCancel()
{
    gScript.kind = SCRIPT_CANCEL;
}

void setFileDialogError(unsigned error)
{
    gScript.kind = SCRIPT_ERROR;
    gScript.error = error;
}

void setQuestionAnswer(bool yes)
{
    gQuestionAnswer = yes ? 1 : 0;
}

// Ends the scripting of both file dialogs and questions; the records of the last requests stay.
void clearFileDialogAnswer()
{
    gScript = tScript();
    gQuestionAnswer = -1;
}

// The reference is to the live record, which the next file dialog overwrites: copy it to compare
// two requests.
const tFileDialogRecord& getLastFileDialogRequest()
{
    return gLastRequest;
}

const tQuestionRecord& getLastQuestion()
{
    return gLastQuestion;
}

} // namespace platform
