# SPDX-License-Identifier: MIT
"""The completion scripts as each shell runs them: the commands offered,
a command's options (a task field among them), the values of an option,
files where a file goes, nothing where a number goes.
    test_completion.py TORSVIT EXAMPLES_DIR WORK_DIR
bash is required; zsh and fish are tried where installed, and each one
left out says why."""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import time

PROGRAM, EXAMPLES, WORK = sys.argv[1:4]
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
scripts = {}
for shell, name in (("bash", "torsvit.bash"), ("zsh", "_torsvit"), ("fish", "torsvit.fish")):
    r = subprocess.run([PROGRAM, "completion", shell], capture_output=True, text=True)
    if r.returncode != 0 or not r.stdout:
        fail(f"torsvit completion {shell}: {r.returncode} {r.stderr!r}")
    scripts[shell] = os.path.join(WORK, name)
    with open(scripts[shell], "w", encoding="utf-8") as f:
        f.write(r.stdout)
for args in (["tcsh"], []):
    other = subprocess.run([PROGRAM, "completion", *args], capture_output=True, text=True)
    if other.returncode != 2 or "bash, zsh or fish" not in other.stderr or other.stdout:
        fail(f"completion {args}: {other.returncode} {other.stderr!r}")

# Files to be offered where a file goes.
for name in ("spring.tmp", "task.json"):
    open(os.path.join(WORK, name), "w").close()

# The options each command's help lists: the completion offers all of them.
def help_options(command):
    text = subprocess.run([PROGRAM, command, "--help"], capture_output=True, text=True).stdout
    return set(re.findall(r"^ +(?:-[a-z], ?)?(--[A-Za-z][A-Za-z0-9_-]*)", text, re.M))


# words typed (the last is the one completed) -> offered: all of these / none at all
CASES = [
    (["ver"], ["verify"], None),
    ([""], ["design", "verify", "user", "size", "batch", "completion"], None),
    (["--ver"], ["--version"], None),
    (["verify", "--M"], ["--M0", "--M1", "--Mat_Spring"], None),
    (["size", "--D1-m"], ["--D1-min", "--D1-max"], None),
    (["verify", "--format", ""], ["table", "json", "csv"], None),
    (["batch", "--format", ""], ["json", "csv"], ["table"]),
    (["user", "--mode", ""], ["wire", "pitch", "coils"], None),
    (["verify", "--color", ""], ["auto", "always", "never"], None),
    (["verify", "--Winding", ""], ["left", "right"], None),
    (["verify", "--me"], ["--method"], None),  # an option's second name
    (["verify", "--task", "ta"], ["task.json"], None),
    (["load", "spr"], ["spring.tmp"], None),
    (["completion", ""], ["bash", "zsh", "fish"], None),
    (["verify", "--M1", ""], [], "anything"),  # a number to type: nothing offered
]


def bash_offers(words):
    code = (f"source {scripts['bash']}\n"
            "COMP_WORDS=(torsvit " + " ".join(f"'{w}'" for w in words) + ")\n"
            f"COMP_CWORD={len(words)}\n"
            "_torsvit\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n")
    r = subprocess.run(["bash", "--norc", "-c", code], capture_output=True, text=True, cwd=WORK)
    return [w for w in r.stdout.splitlines() if w]


def judge(shell, words, offered, wanted, unwanted):
    what = f"{shell}: torsvit {' '.join(words)}<TAB>"
    for w in wanted:
        if w not in offered:
            fail(f"{what} does not offer {w}: {offered[:12]}")
    if unwanted == "anything" and offered:
        fail(f"{what} offers {offered[:12]}")
    elif unwanted and unwanted != "anything":
        for w in unwanted:
            if w in offered:
                fail(f"{what} offers {w}")


# bash: registered for the command (also through bash-completion, which
# loads it by the command's name), and offering what it should.
r = subprocess.run(["bash", "--norc", "-c", f"source {scripts['bash']}; complete -p torsvit"],
                   capture_output=True, text=True)
if r.stdout.strip() != "complete -F _torsvit torsvit":
    fail(f"bash: complete -p torsvit gives {r.stdout!r} {r.stderr!r}")
for words, wanted, unwanted in CASES:
    judge("bash", words, bash_offers(words), wanted, unwanted)
for command in ("design", "verify", "user", "size", "batch", "load", "tables", "save"):
    listed = help_options(command)
    if len(listed) < 3:
        fail(f"torsvit {command} --help: its options not found ({sorted(listed)})")
    missing = listed - set(bash_offers([command, "--"]))
    if missing:
        fail(f"bash: torsvit {command} --<TAB> lacks {sorted(missing)}")
# Each format offered is one the command takes.
for command, extra in (("tables", []), ("load", [os.path.join(WORK, "none.tmp")]),
                       ("batch", ["-"])):
    for fmt in bash_offers([command, "--format", ""]):
        r = subprocess.run([PROGRAM, command, *extra, "--format", fmt], capture_output=True,
                           text=True, input="")
        if "--format" in r.stderr:
            fail(f"{command} --format {fmt}, as offered, is refused: {r.stderr.strip()}")
bc = "/usr/share/bash-completion/bash_completion"
if os.path.exists(bc):
    # Installed as completions/torsvit, bash-completion loads it on the first <TAB>.
    comp = os.path.join(WORK, "bash-completion", "completions")
    os.makedirs(comp)
    shutil.copy(scripts["bash"], os.path.join(comp, "torsvit"))
    code = (f"export BASH_COMPLETION_USER_DIR={os.path.dirname(comp)}\nsource {bc}\n"
            "__load_completion torsvit && complete -p torsvit")
    r = subprocess.run(["bash", "--norc", "-c", code], capture_output=True, text=True)
    if "_torsvit torsvit" not in r.stdout:
        fail(f"bash-completion does not load completions/torsvit: {r.stdout!r} {r.stderr!r}")
else:
    print("bash-completion not installed: its loading of the script is not tried")

# fish: its own completer, as a <TAB> would ask it.
if shutil.which("fish"):
    for words, wanted, unwanted in CASES:
        line = "torsvit " + " ".join(words)
        r = subprocess.run(["fish", "--no-config", "-c",
                            f"source {scripts['fish']}; complete -C '{line}'"],
                           capture_output=True, text=True, cwd=WORK)
        offered = [l.split("\t")[0] for l in r.stdout.splitlines() if l]
        judge("fish", words, offered, wanted, unwanted)
else:
    print("fish is not installed: its completion is not tried (scripts/setup.sh installs it)")


# zsh: a real interactive shell on a pseudo-terminal, its completion
# system loaded with the script on its fpath; a unique match is completed
# on the command line.
def zsh_line(typed):
    leader, follower = pty.openpty()
    env = dict(os.environ, TERM="dumb", HOME=WORK, ZDOTDIR=WORK)
    p = subprocess.Popen(["zsh", "-f", "-i"], stdin=follower, stdout=follower, stderr=follower,
                         env=env, cwd=WORK)
    os.close(follower)

    def send(text):
        os.write(leader, text.encode())

    def read_until(mark, seconds=10):
        out, end = b"", time.time() + seconds
        while time.time() < end and mark not in out:
            if select.select([leader], [], [], 0.2)[0]:
                try:
                    out += os.read(leader, 65536)
                except OSError:
                    break
        return out

    send(f"PS1='>'; fpath=({WORK} $fpath); autoload -U compinit; compinit -u -D; "
         "print READY\n")
    read_until(b"READY\r\n")
    read_until(b"never", 0.5)  # the prompt after it
    send(typed + "\t")
    time.sleep(1.0)
    send("\x05\x01print -r -- \"<\"\x05\">\"\n")  # the line, quoted, back as output
    out = read_until(b">\r\n")
    send("exit\n")
    p.wait(timeout=10)
    os.close(leader)
    found = re.findall(rb"<([^<>\r\n]*)>\r\n", out)
    return found[-1].decode("utf-8", "replace") if found else out.decode("utf-8", "replace")


if shutil.which("zsh"):
    for typed, wanted in (("torsvit ver", "torsvit verify "),
                          ("torsvit verify --Mat_S", "torsvit verify --Mat_Spring "),
                          ("torsvit user --mode co", "torsvit user --mode coils "),
                          ("torsvit load spr", "torsvit load spring.tmp ")):
        # zsh takes the space after a match back when the next key is no
        # letter (here the end of the line): the match is what counts.
        got = zsh_line(typed).rstrip()
        if got != wanted.rstrip():
            fail(f"zsh: {typed}<TAB> gives {got!r}, not {wanted!r}")
else:
    print("zsh is not installed: its completion is not tried (scripts/setup.sh installs it)")

if failures:
    sys.exit(1)
print("completion: bash" + (", fish" if shutil.which("fish") else "") +
      (", zsh" if shutil.which("zsh") else "") + " offer what the command takes")
