#!/usr/bin/env python3
"""Plays a fixed scenario in the real program under Xvfb (Mesa's software OpenGL) and prints what a
player's machine pays for it.

Usage: bench/scenario.py [--runs N] [--seconds S] [--count-seconds C] [--program build/release/game/zorun] [--peer]

Each run:
  1. a first start in a fresh copy of the program folder with no packs, settings or colour cache:
     launch to the menu taking keys ("Enter Index::Main"); a game is started and the program closed
     with Shift+Esc, so the next start skips training and plays level 13;
  2. a second start with the packs built: launch to the first non-black pixel on the screen (Xvfb's
     frame buffer file polled every 2 ms), then attract play for S seconds, then a game with fire
     held for S seconds (with --jump N, the developer keys first move N levels on or back; with
     --shadows, F3 switches the stencil shadows on).
For each window: frames per second (buffer swaps counted by a small preloaded shim), CPU ms per
displayed frame (all threads, from /proc/PID/stat), split into the main thread's and the software
driver's drawing threads' (/proc/PID/task/*/stat), the main thread's share, and at the end of the
window resident memory and the game's own part of it (anonymous and heap pages from
/proc/PID/smaps_rollup: resident less the mapped libraries and the window's shared image). Both starts also give their stages from the log's time stamps
(stage_* for the start with the packs, first_stage_* for the first): launch to the log's first line,
the display driver and window, the modules' one-time set-up, the device, the models, the textures,
then to the first frame and to the menu.
  3. a third start (unless --count-seconds 0) plays the same two windows, each --count-seconds long,
     with the software driver counting (Mesa's GALLIUM_HUD queries, hidden, dumped to files): triangles
     sent per displayed frame, triangles left after clipping, and fragment shader runs per frame. The
     queries cost CPU of their own, so no timed figure comes from this start.
With --peer, the same figures for the peer a player would install instead (Debian's chromium-bsu, `-w -v 3
-na`, in a scratch home): its menu for S seconds (menu_*), then a game with fire held for S seconds (game_*),
and with --count-seconds a second start counting as above (its menu and game, C seconds each). Run the two
in turn, pinned to the same cores, to compare on one machine.
Figures are medians over the runs, with min and max; the load average before and after says how busy the
machine was.
"""
import argparse
import datetime
import mmap
import re
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

SHIM_SOURCE = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
static volatile uint64_t *counter;
void SDL_GL_SwapWindow(void *window) {
  static void (*real)(void *);
  if (!real) real = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (!counter) {
    const char *path = getenv("ZORUN_BENCH_FRAMES");
    int fd = path ? open(path, O_RDWR) : -1;
    if (fd >= 0) {
      counter = mmap(0, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      close(fd);
    }
  }
  real(window);
  if (counter) __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
  /* The driver's counter dump is buffered: let each period's line out as the frame that wrote it ends. */
  static int flush = -1;
  if (flush < 0) flush = getenv("ZORUN_BENCH_FLUSH") != 0;
  if (flush) fflush(NULL);
}
"""

TICK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def build_shim(work):
    src = os.path.join(work, "swapcount.c")
    lib = os.path.join(work, "swapcount.so")
    with open(src, "w") as f:
        f.write(SHIM_SOURCE)
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", lib, src, "-ldl"], check=True)
    return lib


def cpu_ticks(path):
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime (fields 14 and 15)


def process_cpu(pid):
    return cpu_ticks(f"/proc/{pid}/stat")


def main_thread_cpu(pid):
    return cpu_ticks(f"/proc/{pid}/task/{pid}/stat")


def rss_mib(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * PAGE / (1 << 20)


def drawing_threads_cpu(pid):
    """The software driver's drawing threads (named llvmpipe-N) together: they shade and blend the
    fragments the main thread bins for them."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                if not f.read().startswith("llvmpipe"):
                    continue
            total += cpu_ticks(f"/proc/{pid}/task/{tid}/stat")
        except OSError:
            pass  # a thread that ended between the listing and the read
    return total


def own_mib(pid):
    """The game's own memory: anonymous pages (heap included), without mapped libraries and the
    window's shared image."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Anonymous:"):
                return int(line.split()[1]) / 1024
    return 0.0


# Start-up stages, from the log's time stamps (wall clock, to the millisecond): each mark is the first
# line holding its text.
STAGE_MARKS = [
    ("log", None),
    ("driver", "Enter String::One_Time_Init"),        # the display driver up, the window made
    ("modules", "Exit  Autoplay::Start_Play"),         # every module's one-time set-up
    ("device", "Enter Mesh::InitDeviceObjects"),       # the device made
    ("models", "Exit  Mesh::InitDeviceObjects"),
    ("textures", "Exit  Texture::InitDeviceObjects"),
    ("frame", "Enter Index::Frame_Move"),              # the first frame begins
    ("menu", "Enter Index::Main"),                     # the title's second of game time, then the menu
]


def log_seconds(line):
    m = re.match(r"\s*(\d+):(\d+):(\d+):(\d+) ", line)
    return int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3]) + int(m[4]) / 1000 if m else None


def stages(log_path, launch_clock):
    """Seconds each start-up stage took, the first ("log") from the launch to the log's first line."""
    with open(log_path, errors="replace") as f:
        lines = f.read().splitlines()
    out, previous = {}, launch_clock
    for name, text in STAGE_MARKS:
        found = next((log_seconds(l) for l in lines if text is None or text in l), None)
        if found is None:
            continue
        out[name] = found - previous
        previous = found
    return out


def clock_now():
    now = datetime.datetime.now()
    return now.hour * 3600 + now.minute * 60 + now.second + now.microsecond / 1e6


def loadavg():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


class Xvfb:
    def __init__(self, work):
        self.fbdir = os.path.join(work, "fb")
        os.mkdir(self.fbdir)
        # A display of our own, checked by its socket: other runs share this machine.
        for n in range(60 + os.getpid() % 100, 400):
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
                continue
            self.proc = subprocess.Popen(
                ["Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-br", "-nolisten", "tcp", "-fbdir", self.fbdir],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{n}") or self.proc.poll() is not None:
                    break
                time.sleep(0.05)
            if self.proc.poll() is None and subprocess.run(
                    ["xdpyinfo"], env=dict(os.environ, DISPLAY=f":{n}"), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL).returncode == 0:
                self.display = f":{n}"
                break
            self.proc.kill()
            self.proc.wait()
        else:
            raise RuntimeError("no free X display")
        self.fb_path = os.path.join(self.fbdir, "Xvfb_screen0")
        for _ in range(100):
            if os.path.exists(self.fb_path):
                break
            time.sleep(0.05)
        with open(self.fb_path, "rb") as f:
            self.fb = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        header_size, = struct.unpack(">I", self.fb[0:4])
        ncolours, = struct.unpack(">I", self.fb[76:80])
        self.pixels = header_size + ncolours * 12
        self.black = bytes(len(self.fb) - self.pixels)

    def any_lit(self):
        # The root is black (-br): the first bright byte anywhere is the game's first picture.
        return self.fb[self.pixels:] != self.black

    def stop(self):
        self.fb.close()
        self.proc.terminate()
        self.proc.wait()


class Game:
    def __init__(self, folder, xvfb, shim, frames_file, extra_env=None):
        env = dict(os.environ, DISPLAY=xvfb.display, ZORUN_UNATTENDED="1", SDL_AUDIODRIVER="dummy",
                   LIBGL_ALWAYS_SOFTWARE="1", LD_PRELOAD=shim, ZORUN_BENCH_FRAMES=frames_file, **(extra_env or {}))
        self.env = env
        self.log = os.path.join(folder, "error_log.txt")
        self.frames_file = frames_file
        with open(frames_file, "wb") as f:
            f.write(b"\0" * 8)
        self.launch = time.monotonic()
        self.launch_clock = clock_now()
        self.proc = subprocess.Popen([os.path.join(folder, "zorun")], cwd=folder, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid

    def frames(self):
        with open(self.frames_file, "rb") as f:
            return struct.unpack("<Q", f.read(8))[0]

    def wait_log(self, text, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                with open(self.log, errors="replace") as f:
                    if text in f.read():
                        return time.monotonic()
            except FileNotFoundError:
                pass
            if self.proc.poll() is not None:
                raise RuntimeError(f"the program ended while waiting for {text!r}")
            time.sleep(0.01)
        raise RuntimeError(f"the log never showed {text!r}")

    def log_count(self, text):
        try:
            with open(self.log, errors="replace") as f:
                return f.read().count(text)
        except FileNotFoundError:
            return 0

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=False, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def focus(self):
        # No window manager: keys go to the window under the pointer.
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zorun$"], env=self.env,
                             capture_output=True, text=True).stdout.split()
        if out:
            self.xdo("windowfocus", out[0])
        self.xdo("mousemove", "512", "384")
        time.sleep(1)

    def start_game(self, level_text):
        # On a busy machine a frame can outlast a key press: press again until the game starts.
        for _ in range(10):
            self.press("Return")
            try:
                return self.wait_log(level_text, timeout=4)
            except RuntimeError:
                if self.proc.poll() is not None:
                    raise
        raise RuntimeError("the menu never started a game")

    def press(self, key):
        self.xdo("keydown", key)
        time.sleep(0.3)
        self.xdo("keyup", key)
        time.sleep(0.4)

    def quit(self):
        self.xdo("keydown", "Shift_L")
        time.sleep(0.1)
        self.press("Escape")
        self.xdo("keyup", "Shift_L")
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def window(self, seconds):
        """Frames, CPU and memory over a window of play."""
        pid = self.pid
        f0, c0, m0, d0, t0 = (self.frames(), process_cpu(pid), main_thread_cpu(pid), drawing_threads_cpu(pid),
                              time.monotonic())
        time.sleep(seconds)
        f1, c1, m1, d1, t1 = (self.frames(), process_cpu(pid), main_thread_cpu(pid), drawing_threads_cpu(pid),
                              time.monotonic())
        frames = max(f1 - f0, 1)
        per_frame = 1000.0 / TICK / frames
        return {"fps": (f1 - f0) / (t1 - t0), "cpu_ms_per_frame": (c1 - c0) * per_frame,
                "main_ms_per_frame": (m1 - m0) * per_frame, "draw_threads_ms_per_frame": (d1 - d0) * per_frame,
                "main_share": (m1 - m0) / max(c1 - c0, 1), "rss_mib": rss_mib(pid), "own_mib": own_mib(pid)}


# The driver's own counters, read in a start of their own: its queries cost CPU, so the timed starts go
# without them. Each file in the dump folder gets a line a period, the mean per frame over that period.
COUNTERS = [("triangles", "ia-primitives"), ("triangles_clipped", "clipper-primitives-generated"),
            ("fragment_shader_runs", "ps-invocations")]


class Counters:
    def __init__(self, work):
        self.dir = os.path.join(work, "hud")
        os.mkdir(self.dir)
        self.env = {"GALLIUM_HUD": ",".join(["fps"] + [query for _, query in COUNTERS]), "GALLIUM_HUD_VISIBLE": "false",
                    "GALLIUM_HUD_PERIOD": "0.5", "GALLIUM_HUD_DUMP_DIR": self.dir, "ZORUN_BENCH_FLUSH": "1"}

    def lines(self, query):
        try:
            with open(os.path.join(self.dir, query.replace("-", "_"))) as f:
                return [float(v) for v in f.read().split()]
        except (OSError, ValueError):
            return []

    def mark(self):
        return {query: len(self.lines(query)) for query in ["fps"] + [q for _, q in COUNTERS]}

    def since(self, mark):
        """Mean per displayed frame since the mark: each period's mean weighted by its frames."""
        fps = self.lines("fps")[mark["fps"]:]
        out = {}
        for name, query in COUNTERS:
            values = self.lines(query)[mark[query]:]
            n = min(len(values), len(fps))
            frames = sum(fps[:n])
            if frames > 0:
                out[name + "_per_frame"] = sum(v * f for v, f in zip(values[:n], fps[:n])) / frames
        return out


def play(g, seconds, shadows, jump, measure):
    """Attract play, then a game on level 13 (or the level `jump` away) with fire held: `measure(seconds)`
    gives each window's figures, keyed attract_* and game_*."""
    result = {}
    g.wait_log("Enter Index::Main")
    g.focus()
    for k, v in measure(seconds).items():
        result["attract_" + k] = v
    g.start_game("NEW GAME level 13")
    time.sleep(3)  # the fly-in
    for _ in range(abs(jump)):
        done = g.log_count("Jump_Level - to level")
        g.xdo("keydown", "KP_Add" if jump > 0 else "KP_Subtract")
        time.sleep(0.15)
        g.xdo("keyup", "KP_Add" if jump > 0 else "KP_Subtract")
        end = time.monotonic() + 10
        while g.log_count("Jump_Level - to level") == done and time.monotonic() < end:
            time.sleep(0.1)
        time.sleep(0.3)
    if jump:
        time.sleep(3)
    if shadows:
        # F3 switches the stencil shadows on; a press lost between two frames is pressed again.
        for _ in range(5):
            g.press("F3")
            try:
                g.wait_log('Message "SHADOWS', timeout=3)
                break
            except RuntimeError:
                if g.proc.poll() is not None:
                    raise
    g.xdo("keydown", "c")
    for k, v in measure(seconds).items():
        result["game_" + k] = v
    g.xdo("keyup", "c")
    g.quit()
    return result


def counted_window(counters, seconds):
    mark = counters.mark()
    time.sleep(seconds)
    # The period that was running when the window closed lands within one period.
    time.sleep(0.6)
    return counters.since(mark)


def one_run(program, seconds, shim, keep, shadows, jump, count):
    work = tempfile.mkdtemp(prefix="zorun-bench.")
    xvfb = None
    result = {}
    try:
        folder = os.path.join(work, "game")
        shutil.copytree(os.path.dirname(os.path.abspath(program)), folder, copy_function=os.link)
        for name in ("error_log.txt", "Settings.DAT", "Meshes/Mesh.dat", "Textures/Texture.dat",
                     "Colour Maps/Colour_Maps.dat", "Classic/highscore.dat"):
            path = os.path.join(folder, name)
            if os.path.exists(path):
                os.unlink(path)
        if jump:
            # The developer keys (their marker file) move the game from level 13 to another.
            open(os.path.join(folder, "Settings.BAK.dat"), "w").close()
        xvfb = Xvfb(work)
        frames_file = os.path.join(work, "frames")

        # First start: every pack built from the loose files.
        g = Game(folder, xvfb, shim, frames_file)
        result["first_start_s"] = g.wait_log("Enter Index::Main") - g.launch
        g.focus()
        g.start_game("NEW GAME level")
        time.sleep(1)
        g.quit()
        os.rename(g.log, os.path.join(work, "first_log.txt"))
        for k, v in stages(os.path.join(work, "first_log.txt"), g.launch_clock).items():
            result["first_stage_" + k + "_s"] = v

        # Second start: launch to the first picture.
        g = Game(folder, xvfb, shim, frames_file)
        while not xvfb.any_lit():
            if time.monotonic() - g.launch > 30 or g.proc.poll() is not None:
                raise RuntimeError("no picture within 30 s")
            time.sleep(0.002)
        result["first_picture_s"] = time.monotonic() - g.launch
        result.update(play(g, seconds, shadows, jump, g.window))
        for k, v in stages(g.log, g.launch_clock).items():
            result["stage_" + k + "_s"] = v
        if keep:
            shutil.copy(g.log, keep)

        # Third start, when asked: the same play with the driver counting triangles and fragments.
        if count:
            os.unlink(g.log)  # else the last start's lines would pass for this one's
            counters = Counters(work)
            g = Game(folder, xvfb, shim, frames_file, counters.env)
            result.update(play(g, count, shadows, jump, lambda s: counted_window(counters, s)))
    except Exception:
        if xvfb:
            subprocess.run(["import", "-window", "root", "/tmp/zorun-bench-failed.png"],
                           env=dict(os.environ, DISPLAY=xvfb.display))
        for name in ("game/error_log.txt", "first_log.txt"):
            if os.path.exists(os.path.join(work, name)):
                shutil.copy(os.path.join(work, name), "/tmp/zorun-bench-failed-" + os.path.basename(name))
        raise
    finally:
        if xvfb:
            xvfb.stop()
        shutil.rmtree(work, ignore_errors=True)
    return result


class Peer(Game):
    """The peer, played through the same counters: no log of ours, so waits are on its frames."""

    def __init__(self, program, work, xvfb, shim, frames_file, extra_env=None):
        self.env = dict(os.environ, DISPLAY=xvfb.display, HOME=work, LIBGL_ALWAYS_SOFTWARE="1", LD_PRELOAD=shim,
                        ZORUN_BENCH_FRAMES=frames_file, **(extra_env or {}))
        self.frames_file = frames_file
        with open(frames_file, "wb") as f:
            f.write(b"\0" * 8)
        self.launch = time.monotonic()
        self.proc = subprocess.Popen([program, "-w", "-v", "3", "-na"], cwd=work, env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid

    def play(self, seconds, measure):
        while self.frames() < 30:
            if time.monotonic() - self.launch > 60 or self.proc.poll() is not None:
                raise RuntimeError("the peer showed no frames within 60 s")
            time.sleep(0.2)
        self.xdo("mousemove", "512", "384")
        time.sleep(2)
        result = {"menu_" + k: v for k, v in measure(seconds).items()}
        self.press("Return")  # its menu's first entry starts a game
        time.sleep(4)
        self.xdo("mousedown", "1")  # fire held
        result.update({"game_" + k: v for k, v in measure(seconds).items()})
        self.xdo("mouseup", "1")
        self.proc.kill()
        self.proc.wait()
        return result


def one_peer_run(program, seconds, shim, count):
    work = tempfile.mkdtemp(prefix="zorun-bench-peer.")
    xvfb = None
    try:
        xvfb = Xvfb(work)
        frames_file = os.path.join(work, "frames")
        g = Peer(program, work, xvfb, shim, frames_file)
        result = g.play(seconds, g.window)
        if count:
            counters = Counters(work)
            g = Peer(program, work, xvfb, shim, frames_file, counters.env)
            result.update(g.play(count, lambda s: counted_window(counters, s)))
        return result
    finally:
        if xvfb:
            xvfb.stop()
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--program", default=os.path.join(here, "..", "build", "release", "game", "zorun"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--keep-log", default="")
    ap.add_argument("--shadows", action="store_true", help="play the game window with the stencil shadows on (F3)")
    ap.add_argument("--jump", type=int, default=0, help="levels to move from level 13 before the game window (-1: 12)")
    ap.add_argument("--count-seconds", type=float, default=10.0,
                    help="each window of a third start that counts triangles and fragment shader runs (0: none)")
    ap.add_argument("--peer", nargs="?", const="/usr/games/chromium-bsu", default="",
                    help="measure the peer (this program) instead of the game")
    args = ap.parse_args()
    shim_dir = tempfile.mkdtemp(prefix="zorun-shim.")
    shim = build_shim(shim_dir)
    load_before = loadavg()
    runs = []
    for i in range(args.runs):
        if args.peer:
            r = one_peer_run(args.peer, args.seconds, shim, args.count_seconds)
        else:
            r = one_run(args.program, args.seconds, shim, args.keep_log, args.shadows, args.jump, args.count_seconds)
        runs.append(r)
        print(f"run {i + 1}: " + ", ".join(f"{k} {v:.3g}" for k, v in r.items()), flush=True)
    shutil.rmtree(shim_dir, ignore_errors=True)
    print(f"load average (1 min) before {load_before:.1f}, after {loadavg():.1f}, on {os.cpu_count()} cores")
    print(f"{'figure':32} {'median':>9} {'min':>9} {'max':>9}")
    for key in runs[0]:
        values = [r[key] for r in runs if key in r]
        print(f"{key:32} {statistics.median(values):9.3f} {min(values):9.3f} {max(values):9.3f}")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
