/*
 * Gives a test a private CUPS scheduler to print to, and reads back what arrived there. The
 * constructor works in a fixed order: folder, configuration, scheduler, queue, and last the switch
 * of the process to the new socket. A step that fails leaves its reason in Why and Ready() false.
 * Jobs() then asks the scheduler for its list over IPP until the jobs have settled, and counts
 * pages in the spool files on disk. The server choice is state of the process, not of the object,
 * so printing code elsewhere in the test follows it too.
 */
#pragma once
// A print server of the test's own: the print system's scheduler started on a configuration,
// spool and socket in a fresh folder, with one queue "kelm-bins" whose printer offers two
// media sources ("tray-1", "tray-2") and takes PDF as it is. The process talks to it instead
// of any system server while the object lives; the jobs it received are read back with their
// attributes and spooled documents. Nothing of the machine's own printing is used or changed.
#include "core/System.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

class TPrivateCups {
public:
  struct TJob {
    // Zero means no job yet; QueryJobs relies on it to drop groups that hold no job.
    int Id = 0;
    String Name, MediaSource, State;
    int Pages = 0;  // pages of the spooled document
  };

  // The early returns still leave a constructed object, so the destructor runs and clears away the
  // folder and any scheduler already started.
  TPrivateCups() {
    char pattern[] = "/tmp/kelm-cups-XXXXXX";
    if (!::mkdtemp(pattern)) {
      Why = "no folder for the print server";
      return;
    }
    FDir = pattern;
    // mkdtemp creates the folder with mode 0700, which would shut out the user lp that the
    // configuration names.
    std::filesystem::permissions(FDir, std::filesystem::perms(0755));  // its own user reads the spool
    for (const char* sub : {"etc", "state", "cache", "spool", "spool/tmp", "log"}) std::filesystem::create_directories(FDir / sub);
    FSocket = (FDir / "cups.sock").string();
    WriteConfiguration();
    if (!StartScheduler()) return;
    // The variable is set for this one command, as the process is not switched over yet. After -p,
    // -E enables the queue and lets it accept jobs; before it, the same letter would ask for
    // encryption.
    const String add = "CUPS_SERVER='" + FSocket + "' lpadmin -p kelm-bins -E -v file:///dev/null -P '" +
                       (FDir / "kelm-bins.ppd").string() + "' >'" + (FDir / "log/lpadmin").string() + "' 2>&1";
    if (std::system(add.c_str()) != 0) {
      Why = "the queue could not be added: " + Read(FDir / "log/lpadmin");
      return;
    }
    const char* old = std::getenv("CUPS_SERVER");
    FOldServer = old ? old : "";
    // An unset variable and an empty one both leave FOldServer empty, so the flag tells them
    // apart.
    FHadServer = old != nullptr;
    ::setenv("CUPS_SERVER", FSocket.c_str(), 1);
    // libcups keeps its server per thread: this call covers the calling thread, while the variable
    // reaches child processes.
    cupsSetServer(FSocket.c_str());
    FReady = true;
  }

  ~TPrivateCups() {
    cupsSetServer(nullptr);
    if (FHadServer) ::setenv("CUPS_SERVER", FOldServer.c_str(), 1);
    else ::unsetenv("CUPS_SERVER");
    // A pid of 0 would send the signal to the whole process group. Waiting for the exit also means
    // the scheduler no longer writes into the folder when it is removed.
    if (FPid > 0) {
      ::kill(FPid, SIGTERM);
      int status = 0;
      ::waitpid(FPid, &status, 0);
    }
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    if (!FDir.empty()) std::filesystem::remove_all(FDir, ec);
  }

  bool Ready() const { return FReady; }
  const char* Printer() const { return "kelm-bins"; }
  String Why;

  // Every job the queue received, oldest first, once none is pending or printing any more.
  std::vector<TJob> Jobs() {
    std::vector<TJob> jobs;
    // At most 200 rounds with 100 ms pauses, about 20 seconds; after that the jobs are returned in
    // whatever state they have. An empty list counts as settled at once.
    for (int attempt = 0; attempt < 200; ++attempt) {
      jobs = QueryJobs();
      bool settled = true;
      for (const TJob& j : jobs) settled = settled && (j.State == "completed" || j.State == "aborted" || j.State == "canceled");
      if (settled) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (TJob& j : jobs) j.Pages = SpooledPages(j.Id);
    return jobs;
  }

  String ErrorLog() const { return Read(FDir / "log/error_log"); }

private:
  // A file that cannot be opened reads as an empty string.
  static String Read(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    return String((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next step reads it.
  void Write(const char* Name, const String& Text) const { std::ofstream(FDir / Name) << Text; }

  void WriteConfiguration() {
    const String d = FDir.string();
    Write("etc/cups-files.conf", "ServerRoot " + d + "/etc\nStateDir " + d + "/state\nCacheDir " + d +
                                     "/cache\nRequestRoot " + d + "/spool\nTempDir " + d +
                                     "/spool/tmp\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                     "DocumentRoot /usr/share/cups/doc-root\nAccessLog " + d +
                                     "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " + d +
                                     "/log/page_log\nFileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n");
    // Finished jobs stay listed through PreserveJobHistory, and their documents stay in the spool
    // for SpooledPages through PreserveJobFiles. The policy asks for no authentication, so lpadmin
    // runs without a password.
    Write("etc/cupsd.conf", "Listen " + FSocket +
                                "\nLogLevel info\nBrowsing Off\nPreserveJobHistory Yes\nPreserveJobFiles Yes\n"
                                "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n  <Limit All>\n    AuthType None\n    Order deny,allow\n  </Limit>\n"
                                "</Policy>\n");
    // A printer taking PDF as it is, with two trays.
    Write("kelm-bins.ppd",
          "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
          "*LanguageEncoding: ISOLatin1\n*PCFileName: \"KELMBINS.PPD\"\n*Manufacturer: \"Test\"\n"
          "*Product: \"(Two Trays)\"\n*ModelName: \"Two Trays\"\n*ShortNickName: \"Two Trays\"\n"
          "*NickName: \"Two Trays\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
          "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
          "*TTRasterizer: Type42\n*cupsFilter: \"application/pdf 0 -\"\n"
          "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
          "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
          "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
          "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
          "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n*DefaultPaperDimension: A4\n"
          "*PaperDimension A4/A4: \"595 842\"\n"
          "*OpenUI *InputSlot/Media Source: PickOne\n*OrderDependency: 20 AnySetup *InputSlot\n"
          "*DefaultInputSlot: Tray1\n*InputSlot Tray1/Tray 1: \"<</MediaPosition 0>>setpagedevice\"\n"
          "*InputSlot Tray2/Tray 2: \"<</MediaPosition 1>>setpagedevice\"\n*CloseUI: *InputSlot\n"
          "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n");
  }

  bool StartScheduler() {
    const String conf = (FDir / "etc/cupsd.conf").string(), files = (FDir / "etc/cups-files.conf").string();
    const String out = (FDir / "log/cupsd.out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error copies descriptor 1, so this must follow the opening of the file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // -f keeps cupsd in the foreground, so FPid is the scheduler itself and not a parent that
    // exits at once.
    const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    int rc = posix_spawnp(&FPid, "cupsd", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      FPid = 0;
      Why = "the scheduler (cupsd, package cups) did not start";
      return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      // A connection that succeeds shows the scheduler is listening; it is closed again unused.
      if (http_t* http = httpConnect2(FSocket.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr)) {
        httpClose(http);
        return true;
      }
      int status = 0;
      // An early exit ends the wait. The child is reaped by this call, so FPid is cleared lest the
      // destructor signal a pid the system has given to another process.
      if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = 0;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Why = "the scheduler did not answer: " + Read(FDir / "log/cupsd.out") + Read(FDir / "log/error_log");
    return false;
  }

  std::vector<TJob> QueryJobs() const {
    std::vector<TJob> jobs;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/kelm-bins");
    // Without this the answer would hold only jobs not yet completed.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const wanted[] = {"job-id", "job-name", "job-state", "media-source"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    // The default connection goes to the server the constructor set. cupsDoRequest frees the
    // request, so only the response is deleted here.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response) return jobs;
    TJob job;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      if (!ippGetName(a)) {  // a group separator: the job so far is complete
        // With two jobs, the first separator ends the operation attributes (Id 0, dropped), the
        // second stores job 1, and job 2 is stored after the loop, as no separator follows it.
        if (job.Id) jobs.push_back(job);
        job = TJob();
        continue;
      }
      const String name = ippGetName(a);
      if (name == "job-id") job.Id = ippGetInteger(a, 0);
      else if (name == "job-name") job.Name = ippGetString(a, 0, nullptr);
      else if (name == "media-source") job.MediaSource = ippGetString(a, 0, nullptr);
      else if (name == "job-state") job.State = ippEnumString("job-state", ippGetInteger(a, 0));
    }
    if (job.Id) jobs.push_back(job);
    ippDelete(response);
    std::sort(jobs.begin(), jobs.end(), [](const TJob& a, const TJob& b) { return a.Id < b.Id; });
    return jobs;
  }

  int SpooledPages(int Id) const {
    char name[32];
    // Job 7 gives spool/d00007-001, the job's first document.
    std::snprintf(name, sizeof name, "spool/d%05d-001", Id);
    const String pdf = Read(FDir / name);
    // Matches "/Type /Page" but not "/Type /Pages", the node of the page tree. Only page objects
    // written uncompressed are seen.
    static const std::regex page("/Type\\s*/Page(?![s\\w])");
    return int(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
  }

  std::filesystem::path FDir;
  String FSocket, FOldServer;
  bool FHadServer = false, FReady = false;
  pid_t FPid = 0;
};
