#!/usr/bin/env python3
"""The web page as a screen reader says it: Orca in Firefox and Chromium,
headless.

    screen_reader_test.py [--browser firefox|chromium ...] [--runs N]
                          [--jobs N] [--page PAGE] [--keep DIR]

Each run starts, in a fresh home folder and on a display of its own, Xvfb,
a D-Bus session, the accessibility bus, speech-dispatcher with its dummy
voice only, Orca and Firefox ESR or Chromium with the page (build/web/
temperature-calculator.html by default). It types the keys of STEPS with
xdotool, each once Orca has said what the one before is to bring, or
something else, and then fallen quiet (or after 20 seconds), stops Orca,
and reads what Orca said from its debug log, by the time of each
utterance. As the page opens, the first prompt must be said
last. Between each key that hands a line over and the next key, Orca must
say exactly what STEPS lists, the same in both browsers: what the program
answered, whole and once, an answer the same as the one before too; the
page's own messages; the control the focus moves to when the person moves
it; and, read in browse mode, the page's own lines. The echo of keys, the
white space around what is said, Orca's own mode changes and the word
Chromium adds as the focus enters the field's form are left aside. A run
that says anything else, in another order, or nothing, fails, and so does
the test: Orca's timing varies from run to run, so every run is held to
the same order. --runs is the number of runs in each browser given by
--browser (default: 3 in each); --jobs runs that many at once (default
1), the browsers taking turns.

Every process is stopped however the run ends, on SIGINT, SIGTERM or
SIGHUP too, and a run that takes over 240 seconds is broken off and fails.
--keep leaves each run's logs in DIR/BROWSER-N; otherwise they go with the
run's temporary folder. What Orca said in a failing run is printed. Needs
Debian's orca, speech-dispatcher, at-spi2-core, xvfb, x11-utils, xdotool,
xclip, firefox-esr and chromium. Runs as any user, root too.
"""

import argparse
import concurrent.futures
import datetime
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_PAGE = SOURCE_DIR / "build/web/temperature-calculator.html"
RUN_LIMIT = 240
# After each key, what Orca is to say is waited for, and then a moment
# without speech, in which anything more it says would come too; a step
# whose words do not come is given up after STEP_LIMIT seconds.
QUIET = 1.5
STEP_LIMIT = 20

TABLE = "Day  Hi  Low\n1    6    -3\n2    7    -5\n3    9    -4\n"
QUERY = (
    "Enter a number between 1 and 3 to see the average temperature for the"
    " entered number of days, enter a negative number to exit: "
)
START = (
    "---=== VOK Temperature Calculator V2.0 ===---\n"
    "Please enter the number of days, between 3 and 10, inclusive: "
)
NOT_A_DAY_COUNT = "Invalid entry, please enter a number between 3 and 10, inclusive: "
NOT_A_QUERY = "Invalid entry, please enter a number between 1 and 3, inclusive: "
AVERAGE_TO_DAY_2 = "The average temperature up to day 2 is: 1.25\n\n" + QUERY
FAREWELL = "Goodbye!"
# When the session has ended, the focus stays in the field, and the page
# says so once the farewell has been said; Enter in the field begins the
# next session.
SESSION_ENDED = "The session has ended: Enter or Start again begins a new one."
ENDED = [FAREWELL, SESSION_ENDED]
HELP = "Type an answer and press Enter; Ctrl-D or End session ends the session, and then Enter begins a new one."
STARTED = [START]

# Tab leaves the field for End session; Shift+Tab comes back to it, and to
# the question it waits on. End session, pressed, gives the keys back to the
# field.
TO_END_SESSION = ["leaving form.", "End session Ctrl-D push button."]
BACK_TO_THE_FIELD = ["Answer entry.", HELP]
THE_BUTTONS = ["End session Ctrl-D push button.", "Copy transcript push button.", "Save transcript push button."]

# An answer the same as the one before is said again, however it comes: a
# query asked twice, and again by Up and Enter; two numbers out of range.
REPEATED_ANSWERS = [
    ("2", "Return", [AVERAGE_TO_DAY_2]),
    ("2", "Return", [AVERAGE_TO_DAY_2]),
    ("", "Up", ["2"]),
    ("", "Return", [AVERAGE_TO_DAY_2]),
    ("5", "Return", [NOT_A_QUERY]),
    ("0", "Return", [NOT_A_QUERY]),
]

# Back in the field right after an answer, the question is said again,
# though it is all the answer said.
BACK_RIGHT_AFTER_AN_ANSWER = [
    ("", "Tab", TO_END_SESSION),
    ("", "shift+Tab", [*BACK_TO_THE_FIELD, "Day 1 - Low: "]),
]

# Read in browse mode from End session, down past the buttons, then from the
# end of the page up to the transcript's last line, the page is the
# transcript, its controls and the help line, and nothing that was said;
# Tab from there goes to the field.
BROWSED_TO_THE_END = [
    ("", "Tab", TO_END_SESSION),
    ("", "Down", [HELP]),
    ("", "ctrl+End", [HELP]),
    ("", "Up", THE_BUTTONS),
    ("", "Up", ["Day 1 - Low: ", "Answer entry."]),
    ("", "Tab", [*BACK_TO_THE_FIELD, "Day 1 - Low: "]),
]

# A paste of the example session with 200 questions, and the end: all that
# it brings is written at once.
PASTE = "ctrl+v"
PASTED = "3\n6\n-3\n7\n-5\n9\n-4\n" + "".join(f"{day % 3 + 1}\n" for day in range(200)) + "-1\n"

# The keys typed, in order: text, then the key that hands it over (Return,
# or ctrl+d), and what Orca is to say after that key, in order; or text put
# on the clipboard, and the key that pastes it. Several keys are pressed
# 150 ms apart, as xdotool's key command takes them, and "sleep S key" in
# between pauses for S seconds. Text that is no number at
# the day count, twice, gets the same answer twice: each must be said. The
# example session follows, left for End session and read in browse mode at
# a reading, and with answers repeated at the query; then Enter after the
# end, and Ctrl-D at a reading. Then a session left for End session and
# back, and ended by End session; and the paste, said by its end. Then what
# is typed after the end, and Copy transcript.
STEPS = [
    ("x", "Return", [NOT_A_DAY_COUNT]),
    ("x", "Return", [NOT_A_DAY_COUNT]),
    ("3", "Return", ["Day 1 - High: "]),
    ("6", "Return", ["Day 1 - Low: "]),
    *BACK_RIGHT_AFTER_AN_ANSWER,
    *BROWSED_TO_THE_END,
    ("-3", "Return", ["Day 2 - High: "]),
    ("7", "Return", ["Day 2 - Low: "]),
    ("-5", "Return", ["Day 3 - High: "]),
    ("9", "Return", ["Day 3 - Low: "]),
    ("-4", "Return", [TABLE + "\n" + QUERY]),
    *REPEATED_ANSWERS,
    ("-1", "Return", ENDED),
    ("", "Return", STARTED),
    ("3", "Return", ["Day 1 - High: "]),
    ("", "ctrl+d", ENDED),
    ("", "Return", STARTED),
    ("3", "Return", ["Day 1 - High: "]),
    ("", "Tab", TO_END_SESSION),
    ("", "shift+Tab", [*BACK_TO_THE_FIELD, "Day 1 - High: "]),
    ("", "Tab", TO_END_SESSION),
    ("", "Return", [*BACK_TO_THE_FIELD, *ENDED]),
    ("", "Return", STARTED),
    (
        PASTED,
        PASTE,
        [
            "605 earlier lines are in the transcript. The last lines:\n" + AVERAGE_TO_DAY_2 + "\n" + FAREWELL,
            *ENDED[1:],
        ],
    ),
]


def after_the_end_steps():
    """Keys after the end, as a person types them: digits with pauses
    longer than the page's own (2.5 s), Ctrl-D, which the page tells of,
    and Enter, which begins the next session with the line typed; then
    letters after another end; and an Enter typed as the farewell is said,
    half a second after the end. No key is a screen reader's or the
    browser's command: each one goes to the field."""
    day_count_refused = START + "\n" + NOT_A_DAY_COUNT
    pause = "sleep 2.5 key"
    return [
        ("", f"4 {pause} 5 {pause} 6 {pause} ctrl+d", [SESSION_ENDED]),
        ("", "Return", [day_count_refused]),
        ("", "ctrl+d", ENDED),
        ("abc", "Return", [day_count_refused]),
        ("", "ctrl+d sleep 0.5 key --delay 150 4 5 6 Return", [FAREWELL, day_count_refused]),
    ]


def copy_twice_steps():
    """Copy transcript, pressed twice: each press is told."""
    return [
        ("", "Tab", TO_END_SESSION),
        ("", "Tab", ["Copy transcript push button."]),
        ("", "Return", ["Transcript copied."]),
        ("", "Return", ["Transcript copied."]),
    ]


STEPS += after_the_end_steps() + copy_twice_steps()

# Orca's own words, said as its mode changes with the focus: the page's
# text is judged, not these.
ORCA_MODES = ("Browse mode", "Focus mode")
BROWSERS = ("firefox", "chromium")


def the_pages_words(browser, heard):
    """Returns what Orca said, its key echoes left out, without the white
    space around each utterance, which is not heard (Orca leaves it around
    a line read in browse mode), but for its mode changes, and in Chromium
    for the word "form", which Orca says there as the focus enters the form
    the field stands in: left aside right before the field's name, and
    nowhere else. (What else Chromium adds, "Loading.  Please wait." as the
    page loads, comes before the first prompt, which is judged alone.)"""
    heard = [text.strip() for text in heard if text not in ORCA_MODES]
    if browser == "chromium":
        heard = [text for text, then in zip(heard, [*heard[1:], None]) if (text, then) != ("form", "Answer entry.")]
    return heard

# An utterance in Orca's debug log: its time, and its text, whose further
# lines are indented to line up. The echo of a key has a space before the
# brace that follows.
SPEECH = re.compile(
    r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'( ?)\{",
    re.MULTILINE | re.DOTALL,
)
CONTINUATION = "\n" + " " * 18


def read_speech(log):
    """Returns what Orca said, as (seconds of the day, text, key echo or
    not), in order."""
    spoken = []
    for found in SPEECH.finditer(log):
        hours, minutes, seconds, text, echo = found.groups()
        at = int(hours) * 3600 + int(minutes) * 60 + float(seconds)
        spoken.append((at, text.replace(CONTINUATION, "\n"), echo == " "))
    return spoken


# The seconds since the midnight before the test began, as Orca's log
# counts them on the day.
MIDNIGHT = datetime.datetime.combine(datetime.date.today(), datetime.time())


def now():
    return (datetime.datetime.now() - MIDNIGHT).total_seconds()


# Set when the test is told to stop: every run then ends at once.
STOPPING = threading.Event()
EVERY_RUN = []


class Processes:
    """The processes of a run, each in a session of its own; stop_all()
    ends them all, newest first. A run ends, with an error, once past its
    time limit or when the test is stopped."""

    def __init__(self, folder, env):
        self.folder = folder
        self.env = env
        self.running = []
        self.deadline = time.monotonic() + RUN_LIMIT
        EVERY_RUN.append(self)

    def go_on(self):
        if STOPPING.is_set():
            raise RuntimeError("stopped")
        if time.monotonic() > self.deadline:
            raise RuntimeError(f"the run took over {RUN_LIMIT} s")

    def pause(self, seconds):
        self.go_on()
        STOPPING.wait(seconds)
        self.go_on()

    def wait_until(self, check, limit, what):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if check():
                return
            self.pause(0.2)
        raise RuntimeError(f"{what} did not happen in {limit} s")

    def start(self, name, command, **options):
        self.go_on()
        log = open(self.folder / f"{name}.out", "wb")
        process = subprocess.Popen(
            command,
            env=self.env,
            stdin=subprocess.DEVNULL,
            stdout=log,
            stderr=subprocess.STDOUT,
            start_new_session=True,
            **options,
        )
        log.close()
        self.running.append((name, process))
        return process

    def stop(self, name, process, grace):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                pass
        # The group goes too: a program's helpers (a browser's content
        # processes, a voice module) live in its session.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()

    def stop_all(self):
        while self.running:
            name, process = self.running.pop()
            # Orca writes its log in full as it stops.
            self.stop(name, process, 10 if name == "orca" else 3)

    def kill_all(self):
        for _, process in self.running:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def stop_every_run(signal_number, _):
    STOPPING.set()
    for run in EVERY_RUN:
        run.kill_all()
    raise SystemExit(f"stopped by signal {signal_number}")


def run_session(browser, page, folder):
    """Runs Orca and the browser once and types STEPS; returns the
    utterances Orca logged, as (time, text), and the time of each step's
    key."""
    home = folder / "home"
    runtime = folder / "runtime"
    for made in (home, runtime):
        made.mkdir(mode=0o700)
    env = {
        key: value
        for key, value in os.environ.items()
        if key in ("PATH", "LANG", "LC_ALL", "TZ", "TMPDIR")
    }
    env.update(
        HOME=str(home),
        XDG_RUNTIME_DIR=str(runtime),
        XDG_CONFIG_HOME=str(home / ".config"),
        XDG_CACHE_HOME=str(home / ".cache"),
        XDG_DATA_HOME=str(home / ".local/share"),
        DBUS_SESSION_BUS_ADDRESS=f"unix:path={runtime}/bus",
        GTK_MODULES="gail:atk-bridge",
        GNOME_ACCESSIBILITY="1",
        SPEECHD_ADDRESS=f"unix_socket:{runtime}/speechd.sock",
        MOZ_CRASHREPORTER_DISABLE="1",
    )
    processes = Processes(folder, env)
    try:
        # Xvfb picks a free display and writes its number.
        read_end, write_end = os.pipe()
        processes.start(
            "xvfb",
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,),
        )
        os.close(write_end)
        with os.fdopen(read_end) as display_number:
            number = display_number.readline().strip()
        if not number:
            raise RuntimeError("Xvfb gave no display")
        env["DISPLAY"] = f":{number}"
        processes.wait_until(
            lambda: subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0,
            10,
            "the display answering",
        )
        processes.start(
            "dbus",
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={env['DBUS_SESSION_BUS_ADDRESS']}"],
        )
        processes.wait_until(lambda: (runtime / "bus").exists(), 10, "the session bus starting")
        processes.start("at-spi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        processes.start("at-spi-registry", ["/usr/libexec/at-spi2-registryd"])

        speech = folder / "speechd"
        (speech / "modules").mkdir(parents=True)
        # There is no sound card: the voice's sound goes to libao's null
        # device, or speech-dispatcher gives up.
        (speech / "speechd.conf").write_text(
            'AudioOutputMethod "libao"\nAddModule "dummy" "sd_dummy" "dummy.conf"\nDefaultModule dummy\n'
        )
        (speech / "modules/dummy.conf").write_text("")
        (home / ".libao").write_text("default_driver=null\n")
        processes.start(
            "speech-dispatcher",
            [
                "speech-dispatcher", "-s", "-t", "0", "-C", str(speech), "-m", "/usr/lib/speech-dispatcher-modules",
                "-c", "unix_socket", "-S", f"{runtime}/speechd.sock",
            ],
        )
        processes.wait_until(lambda: (runtime / "speechd.sock").exists(), 10, "speech-dispatcher starting")

        prefs = folder / "orca-prefs"
        prefs.mkdir()
        orca_log = folder / "orca.log"
        launcher = shutil.which("orca")
        with open(launcher) as script:
            interpreter = script.readline()[2:].split()
        orca = processes.start(
            "orca", [*interpreter, "-c", ORCA_ALONE, launcher, "-u", str(prefs), f"--debug-file={orca_log}"]
        )
        processes.pause(4)
        if orca.poll() is not None:
            raise RuntimeError(f"orca stopped at once: {(folder / 'orca.out').read_text(errors='replace')}")

        profile = folder / "browser-profile"
        profile.mkdir()
        url = pathlib.Path(page).resolve().as_uri()
        if browser == "firefox":
            (profile / "user.js").write_text(FIREFOX_SETTINGS)
            processes.start("firefox", ["firefox-esr", "--no-remote", "--profile", str(profile), url])
        else:
            processes.start("chromium", ["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={profile}", url])
        processes.wait_until(
            lambda: subprocess.run(
                ["xdotool", "search", "--name", "temperature-calculator"], env=env, capture_output=True
            ).returncode == 0,
            60,
            "the page opening",
        )
        opened = now()
        # Orca reads the newly loaded page first, then the first prompt.
        hear(processes, orca_log, opened, browser, lambda heard: START.strip() in heard, 60)

        keys = []
        for text, key, expected in STEPS:
            start = now()
            if key == PASTE:
                put_on_clipboard(processes, text)
            elif text:
                subprocess.run(["xdotool", "type", "--delay", "150", "--", text], env=env, check=True, timeout=30)
            keys.append((start, now()))
            subprocess.run(["xdotool", "key", "--delay", "150", *key.split()], env=env, check=True, timeout=30)
            hear(processes, orca_log, keys[-1][1], browser, said_in_full(expected), STEP_LIMIT)
        finish = now()
    finally:
        processes.stop_all()
    return read_speech(orca_log.read_text(errors="replace")), opened, keys, finish


def put_on_clipboard(processes, text):
    """Puts text on the display's clipboard, for the page to paste."""
    pasted = processes.folder / "pasted.txt"
    pasted.write_text(text)
    # xclip stays, in the background, to hand the text over when asked.
    processes.start("xclip", ["xclip", "-selection", "clipboard", "-i", str(pasted)])
    processes.wait_until(
        lambda: subprocess.run(
            ["xclip", "-selection", "clipboard", "-o"], env=processes.env, capture_output=True, text=True, timeout=10
        ).stdout == text,
        10,
        "the text reaching the clipboard",
    )


def said_in_full(expected):
    """Tells, of what Orca has said, whether it is all of expected, or
    something else: either way, there is no more to wait for."""
    wanted = [piece.strip() for piece in expected]
    return lambda heard: heard == wanted or heard != wanted[: len(heard)]


def hear(processes, orca_log, since, browser, done, limit):
    """Waits until the page's words that Orca has said in browser since the
    time since are done, and Orca has then been quiet for QUIET seconds.
    Gives up after limit seconds, leaving the judging to judge()."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        processes.pause(0.2)
        try:
            spoken = read_speech(orca_log.read_text(errors="replace"))
        except FileNotFoundError:
            continue
        spoken = [(at + 86400 if at < since - 43200 else at, text, echo) for at, text, echo in spoken]
        recent = [(at, text, echo) for at, text, echo in spoken if at >= since]
        heard = the_pages_words(browser, [text for _, text, echo in recent if not echo])
        quiet = not recent or now() - recent[-1][0] >= QUIET
        if quiet and done(heard):
            return


# Orca's launcher refuses to start beside any other Orca of the same user,
# though each run has a desktop of its own: this runs the launcher as it is,
# but for that check, so that runs in parallel, and an Orca of this user
# elsewhere, leave each other alone. Its debug log is written line by line,
# so that what it says can be waited for.
ORCA_ALONE = """\
import builtins
import sys

def open_by_lines(file, mode="r", *rest, **options):
    if mode == "w" and not rest and not options:
        options["buffering"] = 1
    return builtins.open(file, mode, *rest, **options)

launcher = sys.argv.pop(1)
code = compile(open(launcher).read(), launcher, "exec")
scope = {"__name__": "orca_launcher", "__file__": launcher, "open": open_by_lines}
exec(code, scope)
scope["otherOrcas"] = lambda: []
sys.argv[0] = launcher
sys.exit(scope["main"]())
"""


# A fresh profile that asks nothing of any server and keeps the
# accessibility service on. No New Tab page is made ready in the
# background, which keeps the browser busy long after its window shows.
FIREFOX_SETTINGS = """\
user_pref("accessibility.force_disabled", 0);
user_pref("browser.newtab.preload", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.startup.homepage", "about:blank");
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("app.normandy.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.sessionstore.resume_from_crash", false);
"""


# Chromium with its accessibility on for Orca, asking nothing of any server;
# as root it cannot sandbox itself.
CHROMIUM_FLAGS = [
    "--force-renderer-accessibility",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-gpu",
    *(["--no-sandbox"] if os.getuid() == 0 else []),
]


def judge(spoken, opened, keys, finish, browser):
    """Returns, for the page's opening and for each step, what Orca said in
    browser that it should not have, as lines of text; an empty list if the
    run is right."""
    # Orca's log gives the time of day alone: a run may pass midnight.
    spoken = [(at + 86400 if at < opened - 43200 else at, text, echo) for at, text, echo in spoken]
    problems = []
    # As the page opens, Orca tells of the browser's window, the page and
    # the field, in words of its own; the first prompt must come last.
    heard = [utterance for at, utterance, echo in spoken if opened <= at < keys[0][0] and not echo]
    if heard.count(START.strip()) != 1 or heard[-1] != START.strip():
        problems.append(f"as the page opened:\n  said   {heard!r}\n  wanted the first prompt, last and once")
    for index, (text, key, expected) in enumerate(STEPS):
        begin = keys[index][1]
        end = keys[index + 1][0] if index + 1 < len(keys) else finish
        heard = the_pages_words(browser, [utterance for at, utterance, echo in spoken if begin <= at < end and not echo])
        wanted = [piece.strip() for piece in expected]
        if heard != wanted:
            problems.append(f"after {text!r} and {key}:\n  said   {heard!r}\n  wanted {wanted!r}")
    return problems


def one_run(run, browser, page, keep):
    folder = pathlib.Path(tempfile.mkdtemp(prefix=f"screen-reader-{run}-"))
    try:
        spoken, opened, keys, finish = run_session(browser, page, folder)
        problems = judge(spoken, opened, keys, finish, browser)
        return problems, [f"{at:.3f} {text!r}" for at, text, _ in spoken]
    except (OSError, RuntimeError, subprocess.SubprocessError) as error:
        return [f"the run broke off: {error}"], []
    finally:
        if keep:
            target = pathlib.Path(keep) / run
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(folder, target, ignore=shutil.ignore_patterns("home", "browser-profile", "runtime"))
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--browser", nargs="+", choices=BROWSERS, default=list(BROWSERS))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--page", default=str(DEFAULT_PAGE))
    parser.add_argument("--keep")
    arguments = parser.parse_args()
    if not pathlib.Path(arguments.page).is_file():
        sys.exit(f"no page at {arguments.page}: build it with cmake --workflow --preset web")
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, stop_every_run)
    # The browsers take turns, so that runs at once are of both.
    runs = [(f"{browser}-{number}", browser) for number in range(1, arguments.runs + 1) for browser in arguments.browser]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        futures = [pool.submit(one_run, run, browser, arguments.page, arguments.keep) for run, browser in runs]
        for (run, _), future in zip(runs, futures):
            problems, spoken = future.result()
            if problems:
                failed += 1
                print(f"{run}: FAILED")
                print("\n".join(problems))
                print("  Orca said:\n    " + "\n    ".join(spoken))
            else:
                print(f"{run}: every answer said once, in order")
    if failed:
        sys.exit(f"{failed} of {len(runs)} runs failed")


if __name__ == "__main__":
    main()
