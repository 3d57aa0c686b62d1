/* Runs the built program as a child process for the command-line tests. */
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <sstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct Outcome {
  int status = -1;
  std::string out, err;
};

/* The whole of a file as text (empty when it cannot be read), and a file made of text. */
inline std::string read_text_file(const std::filesystem::path &path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
inline void write_text_file(const std::filesystem::path &path, const std::string &text)
{
  std::ofstream(path) << text;
}

/* Lines for test scripts: say(*values) writes one line to the open file out; fails(fn) says the
 * type and message of what fn raises. */
inline const char *const QV_SCRIPT_SAY_AND_FAILS =
    "def say(*a):\n"
    "    out.write(' '.join(str(x) for x in a) + '\\n')\n"
    "def fails(fn):\n"
    "    try:\n"
    "        fn()\n"
    "    except Exception as e:\n"
    "        say(type(e).__name__ + ': ' + (e.args[0] if isinstance(e, KeyError) else str(e)))\n";

/* Runs program (a copy of the built one, or that one) with args in folder, HOME pointing into
 * folder and no display. Runs at once in one folder need their own log names. */
inline Outcome run_program(const std::string &program, const std::vector<std::string> &args,
                           const std::filesystem::path &folder, const std::string &log_name = "")
{
  const std::string out_name = (folder / ("stdout" + log_name + ".txt")).string();
  const std::string err_name = (folder / ("stderr" + log_name + ".txt")).string();
  std::vector<std::string> env_strings = {"HOME=" + folder.string(), "PATH=/usr/bin:/bin",
                                          "TEMP=" + folder.string()};
  /* A thread-sanitizer run's options (its suppressions, where its reports go) reach the
   * program too. */
  if (const char *tsan = getenv("TSAN_OPTIONS")) {
    env_strings.push_back(std::string("TSAN_OPTIONS=") + tsan);
  }
  std::vector<char *> env;
  for (std::string &e : env_strings) {
    env.push_back(e.data());
  }
  env.push_back(nullptr);
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &a : argv_strings) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_name.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_name.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  /* The child runs in the folder so that relative names resolve there. */
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  Outcome run;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << program;
  if (spawned != 0) {
    return run;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream out(out_name), err(err_name);
  run.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

inline Outcome run_quorvix(const std::vector<std::string> &args, const std::filesystem::path &folder,
                           const std::string &log_name = "")
{
  return run_program(QV_QUORVIX_EXE, args, folder, log_name);
}


/* A test in a fresh folder of its own: script() writes body after the say and fails helpers
 * (say writes into out.txt) and runs the program on the arguments before "-P". */
struct ScriptFolderTest : testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_script_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  void TearDown() override
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string script(const std::vector<std::string> &before, const std::string &body,
                     Outcome *r_outcome)
  {
    write_text_file(folder / "script.py",
                    "import sys, qpy\n"
                    "out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n" +
                        std::string(QV_SCRIPT_SAY_AND_FAILS) + body + "\nout.close()\n");
    std::filesystem::remove(folder / "out.txt");
    std::vector<std::string> args = {"-b"};
    args.insert(args.end(), before.begin(), before.end());
    args.insert(args.end(), {"-P", "script.py", "--", "out.txt"});
    *r_outcome = run_quorvix(args, folder);
    return read_text_file(folder / "out.txt");
  }
};
