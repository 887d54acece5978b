"""The racing game's races: the default race on the sample track ("ini/race/sample_race.ini":
the ring "oval_01", a plain race of two laps against two AI opponents), which the options start
directly (menu = 0); "ini/freePlay.ini" with the AI tuning by difficulty and mode; the campaign's
races, each on the track of its map (the first map's on the ring; its mode, laps and opponents by
its type), which free play and LAN races take their level from too; and the daylight
environments "environment_08_midday" (the campaign's) and "environment_01_thinlayer" (free
play's and LAN's) with their sun, sun flare and lens flares, whose pictures are generated here.

Run by tools/cindervale-content.py after the ini module (it replaces the options that module
writes)."""

import math
import struct

import common
import ini
import track

TRACK = "oval_01"
ENVIRONMENT = "environment_08_midday"
# The environment of the menu's first choice, which free play and LAN races always make.
FREE_PLAY_ENVIRONMENT = "environment_01_thinlayer"
PLAYER_CAR = "car_DETROIT_Raptor"
OPPONENTS = (("car_OKINAWA_Taro", "02", "Vance"), ("car_MODENA_Primo", "03", "Petra"))
# The drivers of the four opponents' places. A campaign race file names all four: free play and
# a LAN host's computer drivers take the names of the race whose track they race on, whatever
# their number.
DRIVERS = tuple(driver for _, _, driver in OPPONENTS) + ("Soren", "Tamsin")
# The second player's car in split screen when the race starts without the menu (from the menu
# both players drive the car chosen there): the player's model in yellow, told apart at a glance.
SECOND_PLAYER_PAINT = "05"
WHEEL = "sport"
MODES = ("race", "knockout", "runOut", "suddenDeath")
# A campaign race by its type (ini.RACE_TYPES): its mode and opponents (its laps: ini.campaign_laps).
CAMPAIGN_KINDS = {0: ("race", 1), 1: ("knockout", 2), 2: ("runOut", 2), 11: ("suddenDeath", 2)}
# How loud an opponent's car is beside the player's: sounds are not placed, so four opponents
# at the player's level would drown the player's engine and push the mix past its top.
AI_VOLUME = 0.25


def options():
    common.ini("ini/options.ini", [
        ("menu", 1),
        ("menuSkip", 0),
        ("raceName", "sample_race"),
        ("drawDistance", 600.0),
        ("verticalSync", 1),
        ("debugBindsEnabled", 0),
        ("sound_aiVolumeFactor", AI_VOLUME),
    ], comment="The racing game's options. The game opens on its front end; with the front end off and\n"
               "skipped it starts the named race at once and ends when it is over. The developers' keys (End\n"
               "finishes the lap, Insert opens everything, B damages every car, F2 hands the car to the AI\n"
               "driver, ...) are off. The opponents' cars sound at a share of the player's: every car is heard\n"
               "as if it were beside the player. Resolution, motion blur, depth of field, shadows, reflections,\n"
               "particles and the level of detail come from the profile's video settings, so they are not here\n"
               "(nor any key that begins with the name of one of them: keys are found anywhere in the text,\n"
               "this comment too). Vertical sync keeps the frame rate at the screen's.")


def race_pairs(mode, laps, opponents, level=TRACK, name_every_place=False):
    pairs = [("level", level), ("raceMode", mode), ("environment", ENVIRONMENT), ("laps", laps),
             ("playerCarName", PLAYER_CAR), ("playerWheelName", WHEEL), ("playerCarMaterial", "01"),
             ("splitScreenPlayerTwoCarName", PLAYER_CAR), ("splitScreenPlayerTwoWheelName", WHEEL),
             ("splitScreenPlayerTwoCarMaterial", SECOND_PLAYER_PAINT), ("nAiOpponent", len(opponents))]
    for i, (car, paint, driver) in enumerate(opponents):
        pairs += [("aiPlayer%dName" % i, driver), ("aiPlayer%dCarName" % i, car),
                  ("aiPlayer%dWheelName" % i, WHEEL), ("aiPlayer%dCarMaterial" % i, paint),
                  ("aiPlayer%dDistanceFromPlayer" % i, 0.0), ("aiPlayer%dMaxDistanceFromPlayer" % i, 60.0),
                  ("aiPlayer%dDrivingStyle" % i, i % 2)]
    if name_every_place:
        pairs += [("aiPlayer%dName" % i, DRIVERS[i]) for i in range(len(opponents), len(DRIVERS))]
    return pairs


def races():
    common.ini("ini/race/sample_race.ini", race_pairs("race", 2, OPPONENTS),
               comment="The default race: two laps of the sample ring against two opponents.")
    cut_scene = [("nCutSceneCamera", len(track.CUT_SCENE_CAMERAS))]
    cut_scene += [("cutSceneCamera%d" % i, name) for i, name in enumerate(track.CUT_SCENE_CAMERAS)]
    for race, name in enumerate(ini.RACE_NAMES):
        mode, opponents = CAMPAIGN_KINDS[ini.RACE_TYPES[race]]
        laps = ini.campaign_laps(race)
        m, slot = ini.PLACE_OF_RACE[race]
        level = track.MAP_TRACKS[m]
        common.ini("ini/race/%s.ini" % name, race_pairs(mode, laps, OPPONENTS[:opponents], level, True) + cut_scene,
                   comment="Campaign race %d (map %d, slot %d), on the map's track %s. Its cut scene (the level's\n"
                           "cameras) plays before the start until a key is pressed; in a LAN race, until every\n"
                           "player has pressed one." % (race, m + 1, slot + 1, level))


# One race of every other mode on the sample ring ("sample_race" is the plain race): the mode's name, its laps, its opponents and the
# keys of its own.
MODE_RACES = (
    ("knockout", 2, 2, ()),
    ("runOut", 3, 2, ()),
    ("suddenDeath", 2, 2, ()),
    ("timeTrial", 2, 0, (("bestRaceMin", 1), ("bestRaceSec", 30), ("bestRaceMiliSec", 0))),
    ("neverGiveUp", 4, 2, (("neverGiveUpLapsToWin", 2),)),
    ("marathon", 4, 2, ()),
    ("timeWindow", 4, 2, (("timeWindowLapsToWin", 2), ("timeDecreasePercentage", 10.0))),
    ("delivery", 2, 2, ()),
    ("hitThePoles", 2, 2, ()),
    ("tutorial_intro", 1, 1, ()),
    ("free", 2, 2, ()),
)


def mode_races():
    for mode, laps, opponents, extra in MODE_RACES:
        common.ini("ini/race/sample_%s.ini" % mode, race_pairs(mode, laps, OPPONENTS[:opponents]) + list(extra),
                   comment="The sample ring as a \"%s\" race (raceName = sample_%s in the options)." % (mode, mode))


def free_play():
    pairs = []
    for difficulty in range(3):
        for mode in MODES:
            suffix = "%d_%s" % (difficulty, mode)
            pairs += [("startElectric_" + suffix, 0), ("drivingStyle_" + suffix, min(difficulty, 1)),
                      ("chanceToGetScoreInPercentage_" + suffix, 40 + 25 * difficulty),
                      ("scoreMultiplier_" + suffix, 1.0 + 0.25 * difficulty)]
            for opponent in range(4):
                tail = "%d_%s" % (opponent, suffix)
                pairs += [("distanceFromPlayer" + tail, 10.0 * (opponent + 1)),
                          ("maxDistanceFromPlayer" + tail, 60.0 - 10.0 * difficulty),
                          ("aiDistanceModifyStepSize" + tail, 5), ("aiDistanceModifyDistanceByStep" + tail, 2)]
    pairs += [("multiNitroDecreaseFactor%d" % k, 1.0) for k in range(5)]
    common.ini("ini/freePlay.ini", pairs, comment="Free play's AI tuning by difficulty (0 easy .. 2 hard) and mode.")


def environment():
    def sun_disc(x, y):
        d = math.hypot(x - 31.5, y - 31.5) / 32.0
        v = max(0, min(255, int(255 * (1.0 - d * d))))
        return (255, 250, 220, v)

    def sun_glow(x, y):
        d = math.hypot(x - 31.5, y - 31.5) / 32.0
        v = max(0, min(255, int(160 * (1.0 - d) ** 2)))
        return (255, 220, 160, v)

    def flares(x, y):
        # Four rings side by side, one per flare.
        cx = (x // 32) * 32 + 15.5
        d = abs(math.hypot(x - cx, y % 32 - 15.5) - 9.0)
        v = max(0, min(255, int(200 * (1.0 - d / 4.0))))
        return (200, 230, 255, v)

    for name, size, pixel in (("sun_additive.tga", (64, 64), sun_disc), ("sun_flare.tga", (64, 64), sun_glow),
                              ("lensflares_01.tga", (128, 32), flares)):
        picture = common.Picture(size[0], size[1])
        for y in range(size[1]):
            for x in range(size[0]):
                picture.set(x, y, pixel(x, y))
        common.save_picture(name, picture)
    colour_volume()
    motion_blur_mask()
    # Free play and LAN races take the first of the game's environments, the campaign races name
    # theirs: both are here, sharing the sun's and the flares' pictures.
    for name, sky, sun, comment in (
            (ENVIRONMENT, (0.56, 0.70, 0.88), (300.0, 400.0, -200.0),
             "Midday: a high sun in a clear sky, with its flare and the lens flares it throws."),
            (FREE_PLAY_ENVIRONMENT, (0.62, 0.70, 0.80), (350.0, 260.0, -260.0),
             "A thin layer of cloud: a paler sky and a lower sun, with its flare and the lens flares\n"
             "it throws. Free play and LAN races are held under it.")):
        common.ini("ini/environment/%s.ini" % name, ini.environment_look(sky) + [
            ("sun_additive_texture_filename", "sun_additive.tga"),
            ("sun_flare_filename", "sun_flare.tga"),
            ("sun_additive_size", 1.0),
            ("sun_flare_size", 2.5),
            ("lensFlare_texture", "lensflares_01.tga"),
            # The four flares along the line from the middle of the view away from the sun: where
            # each sits and how large it is (in the HUD's units).
            ("lensFlare_lengthScale0", 0.15), ("lensFlare_imageScale0", 0.08),
            ("lensFlare_lengthScale1", 0.35), ("lensFlare_imageScale1", 0.05),
            ("lensFlare_lengthScale2", 0.6), ("lensFlare_imageScale2", 0.12),
            ("lensFlare_lengthScale3", 0.9), ("lensFlare_imageScale3", 0.07),
            # In the south-west of the ring, in view of the start line's cars.
            ("sun_posX", sun[0]),
            ("sun_posY", sun[1]),
            ("sun_posZ", sun[2]),
        ], comment=comment)


def colour_volume(n=16):
    """"textures/3d.tga": the races' colour correction, a 16 x 16 x 16 volume laid out as 16
    slices side by side (n wide, n x n high), a little warmer than neutral."""
    data = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, n, n * n, 24, 0))
    for row in reversed(range(n * n)):
        blue, green = divmod(row, n)
        for red in range(n):
            r, g, b = red / (n - 1.0), green / (n - 1.0), blue / (n - 1.0)
            # Red first: the renderer uploads a volume's texels with their three bytes reversed,
            # so the file holds them in the order the colour display reads them back.
            data += bytes((int(min(1.0, r * 1.03) * 255 + 0.5), int(g * 255 + 0.5), int(b * 0.96 * 255 + 0.5)))
    common.write_file("textures/3d.tga", bytes(data), binary=True)


def motion_blur_mask(size=64):
    """"textures/sets/common/motionblur_screenmask.kvt" (a TGA): where the screen blurs with
    speed: white in the middle, where the picture stays as it is, darker towards the edges, which
    the colour display shades."""
    picture = common.Picture(size, size)
    c = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            d = min(1.0, math.hypot((x - c) / c, (y - c) / c) / math.sqrt(2.0))
            v = int(255 * (1.0 - min(1.0, max(0.0, (d - 0.35) / 0.5))) + 0.5)
            picture.set(x, y, (v, v, v, 255))
    common.write_file("textures/sets/common/motionblur_screenmask.kvt", picture.tga(), binary=True)


def write(root):
    options()
    races()
    mode_races()
    free_play()
    environment()
