#!/usr/bin/python3
"""The live page in a real browser: Debian's chromium, headless, driven by chromedriver.

It opens the page menuhost --serve prints, clicks through the bundled tour (the main screen, the
single-mission screen, an aircraft, a map, Fly), and checks that the options document and the
pilot roster on disk hold the choices, that the page's picture shows the version label's text at
the display's bottom-right corner (pixels unlike the background next to its anchor), and that the
page's end shows the contract check. The screenshot is kept for people to look at.

    browser_test.py --program MENUHOST --game SAMPLE_GAME --plugins PLUGIN_DIR --work WORK_DIR
"""

import argparse
import configparser
import os
import shutil
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from served_menuhost import Checks, ServedMenuhost  # noqa: E402

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError as e:
    sys.exit("browser_test: Debian's python3-selenium is missing (%s); install it with "
             "chromium and chromium-driver (make deps, as root)" % e)

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def png_pixels(data):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG, not interlaced."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG %r" % (header,)
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return width, height, rows


def unlike(p, q):
    return sum(abs(a - b) for a, b in zip(p, q)) > 60


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--plugins", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    for tool in (CHROMIUM, CHROMEDRIVER):
        if not os.access(tool, os.X_OK):
            sys.exit("browser_test: %s is missing; install Debian's chromium and chromium-driver "
                     "(make deps, as root)" % tool)
    shutil.rmtree(options.work, ignore_errors=True)
    game = os.path.join(options.work, "game")
    shutil.copytree(options.game, game)
    t = Checks("browser_test")
    menuhost = ServedMenuhost(options.program, "", ["--quiet", "--data", game, "--plugins",
                                                    options.plugins], options.work)
    browser = None
    ended = False
    try:
        chrome = webdriver.ChromeOptions()
        chrome.binary_location = CHROMIUM
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                     "--force-device-scale-factor=1", "--window-size=1200,760",
                     "--disable-dev-shm-usage", "--no-first-run"):
            chrome.add_argument(flag)
        browser = webdriver.Chrome(service=Service(CHROMEDRIVER), options=chrome)
        # The page replaces its picture after every step: an element found a moment ago may be
        # gone by the time it is read, so every wait tries again instead.
        wait = WebDriverWait(browser, 30, ignored_exceptions=(StaleElementReferenceException,))
        browser.get(menuhost.url)

        def screen():
            """The screen the picture shows, read again while the picture is being replaced."""
            for _ in range(100):
                try:
                    found = browser.find_elements(By.CSS_SELECTOR, "#mh-screen g.menu")
                    return found[0].get_attribute("data-screen") if found else ""
                except StaleElementReferenceException:
                    time.sleep(0.01)
            return ""

        def click(selector):
            def clicked(b):
                found = b.find_elements(By.CSS_SELECTOR, selector)
                if not found:
                    return False
                found[0].click()  # stale: the wait finds it again in the new picture
                return True
            wait.until(clicked)

        def row(list_step, text):
            """The row of a list that shows `text`; none while the picture is being replaced."""
            try:
                for g in browser.find_elements(
                        By.CSS_SELECTOR, "#mh-screen g.row[data-step^='%s ']" % list_step):
                    if g.text == text:
                        return g
            except StaleElementReferenceException:
                pass
            return None

        def click_row(list_step, text):
            def clicked(_):
                r = row(list_step, text)
                try:
                    if r is not None:
                        r.click()
                        return True
                except StaleElementReferenceException:
                    pass
                return False
            wait.until(clicked)

        def picked(list_step, text):
            r = row(list_step, text)
            try:
                return r is not None and "selected" in (r.get_attribute("class") or "").split()
            except StaleElementReferenceException:
                return False

        click("#mh-screen [data-step='load Main']")
        wait.until(lambda b: screen() == "Main")
        t.check("the main screen is shown", screen() == "Main")
        click("#mh-screen [data-step='press 3']")  # Single Mission
        wait.until(lambda b: screen() == "SingleMission")
        t.check("a click on Single Mission shows the single-mission screen",
                screen() == "SingleMission")
        click_row("select 6 2", "Sea Hawk")
        wait.until(lambda b: picked("select 6 2", "Sea Hawk"))
        t.check("a click on an aircraft selects it", picked("select 6 2", "Sea Hawk"))
        click_row("select 6 4", "Mountain Valley")
        wait.until(lambda b: picked("select 6 4", "Mountain Valley"))
        t.check("a click on a map selects it", picked("select 6 4", "Mountain Valley"))
        click("#mh-screen [data-step='press 5']")  # Fly
        wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, "#mh-screen g.noscreen"))
        t.check("Fly leaves the menus to fly",
                "press 5" in browser.find_element(By.ID, "mh-step").text)

        settings = configparser.ConfigParser(interpolation=None)
        settings.optionxform = str
        settings.read(os.path.join(game, "options.ini"), encoding="latin-1")
        chosen = dict(settings["SingleMission"]) if "SingleMission" in settings else {}
        t.check("the options document holds the aircraft chosen",
                chosen.get("AircraftType") == "SB-3", "%r" % chosen)
        t.check("the options document holds the map chosen",
                chosen.get("MissionMap") == "VALLEY", "%r" % chosen)
        roster = configparser.ConfigParser(interpolation=None)
        roster.optionxform = str
        roster.read(os.path.join(game, "pilots", "roster.ini"), encoding="latin-1")
        t.check("the roster holds the pilot made on the first entry",
                roster.get("CurrentPilot", "PilotID", fallback="") == "1" and
                roster.get("Pilot001", "DisplayName", fallback="") == "Ilona Varga",
                open(os.path.join(game, "pilots", "roster.ini"), encoding="latin-1").read())

        # Back on the main screen: its version label at the bottom-right corner.
        click("#mh-screen [data-step='load Main']")
        wait.until(lambda b: screen() == "Main")
        shot = wait.until(
            lambda b: b.find_element(By.CSS_SELECTOR, "#mh-screen svg").screenshot_as_png)
        kept = os.path.join(options.work, "main-screen.png")
        with open(kept, "wb") as f:
            f.write(shot)
        browser.save_screenshot(os.path.join(options.work, "live-page.png"))
        print("screenshots kept: %s, %s" % (kept, os.path.join(options.work, "live-page.png")))
        width, height, pixels = png_pixels(shot)
        t.check("the picture is the display's size", (width, height) == (640, 480),
                "%d x %d" % (width, height))
        # The label's anchor is (637, 478), its right and bottom edges: its text lies up and to
        # the left of it. The background is the same along a row, so each pixel is compared with
        # the row's pixel well left of the label.
        ink = sum(1 for y in range(478 - 14, 478) for x in range(637 - 60, 637)
                  if unlike(pixels[y][x], pixels[y][480]))
        beyond = sum(1 for y in range(478 - 14, 478) for x in range(638, 640)
                     if unlike(pixels[y][x], pixels[y][480]))
        t.check("the version label's text is drawn up and left of its anchor", ink >= 40,
                "%d pixels unlike the background" % ink)
        t.check("nothing of it is drawn right of the anchor", beyond == 0,
                "%d pixels right of x 637" % beyond)

        click("#mh-end")
        wait.until(lambda b: "contract check" in b.find_element(By.ID, "mh-check").text)
        check = browser.find_element(By.ID, "mh-check").text
        t.check("the page's end shows the contract check", "contract check: clean" in check,
                check)
        ended = True
    finally:
        if browser is not None:
            browser.quit()
        if not ended:
            print("menuhost said:\n" + menuhost.output()[-3000:])
            menuhost.kill()
    code = menuhost.wait()
    t.check("menuhost ends with status 0", code == 0, menuhost.output()[-2000:])
    return t.finish()


if __name__ == "__main__":
    sys.exit(main())
