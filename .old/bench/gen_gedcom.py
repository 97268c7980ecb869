#!/usr/bin/env python3
"""Writes a realistic GEDCOM file of a chosen number of persons and families, deterministic by
seed, for the capacity tests and the benchmarks.

The file has a header whose CHAR line says ANSEL or IBMPC (and the text is encoded so: ANSEL
with the combining mark before its letter, IBMPC in code page 437), a submitter, the persons
I1..IN, the families F1..FM with HUSB, WIFE and CHIL, a few sources and notes, and a trailer;
every line ends in CR LF. Persons carry Swedish and English names and places and dated events in
every date form the program accepts, with a small share of dates it rejects. A few records are
deliberately incomplete the way real files are: persons without a NAME line or with a NAME
without slashes, wives with a second (married) NAME line, families with one partner or with a
HUSB line that holds no pointer.

Besides the bytes, generate() answers what a correct conversion must make of them (Expected):
every extract line in order, as (surname choices, place, year) in code page 437, the counters
of the summary and the number of log entries of each kind. A person with two NAME lines may
give either surname, since the index finds one of several equal keys.

Tail families (--tail-families K) are appended after all others with ids FZ000001, FZ000002, ...
that sort after every other family id, so they fill the family index's last page and then add
one page for every 61 of them: a way to raise the number of pages of a file by a known amount.

Usage: gen_gedcom.py --persons N [--families M] [--seed S] [--charset ANSEL|IBMPC]
                     [--tail-families K] [--shuffle-ids] -o FILE
"""
import argparse
import dataclasses
import random
import sys

SWEDISH_MEN = ["Anders", "Johan", "Karl", "Lars", "Nils", "Erik", "Per", "Olof", "Sven",
               "Gustaf", "Jonas", "Magnus", "Pehr", "Jöns", "Måns", "Håkan", "Göran", "Bengt",
               "Carl", "Axel", "Nils Petter", "Johan Erik", "Anders Gustaf", "Örjan", "Åke"]
SWEDISH_WOMEN = ["Anna", "Maria", "Kajsa", "Brita", "Stina", "Karin", "Elsa", "Ingrid",
                 "Greta", "Märta", "Lovisa", "Johanna", "Sofia", "Ulrika", "Anna Stina",
                 "Maja Lisa", "Kerstin", "Elin", "Hedvig", "Gölin", "Börta", "Åsa", "Ebba"]
ENGLISH_MEN = ["John", "William", "Thomas", "George", "James", "Henry", "Richard", "Edward",
               "Robert", "Charles", "Samuel", "Joseph", "Walter", "Arthur"]
ENGLISH_WOMEN = ["Mary", "Elizabeth", "Sarah", "Ann", "Jane", "Margaret", "Emily", "Alice",
                 "Catherine", "Eleanor", "Hannah", "Martha", "Susan", "Frances"]
SWEDISH_SURNAMES = [
    "Andersson", "Johansson", "Karlsson", "Nilsson", "Eriksson", "Larsson", "Olsson",
    "Persson", "Svensson", "Gustafsson", "Pettersson", "Jonsson", "Jansson", "Hansson",
    "Bengtsson", "Jönsson", "Lindberg", "Jakobsson", "Magnusson", "Lindström", "Olofsson",
    "Lindqvist", "Lindgren", "Berg", "Axelsson", "Bergström", "Lundberg", "Lind", "Lundgren",
    "Lundqvist", "Mattsson", "Berglund", "Fredriksson", "Sandberg", "Henriksson", "Forsberg",
    "Sjöberg", "Wallin", "Engström", "Eklund", "Danielsson", "Lundin", "Håkansson", "Björk",
    "Bergman", "Gunnarsson", "Holm", "Wikström", "Samuelsson", "Isaksson", "Fransson",
    "Bergqvist", "Nyström", "Holmberg", "Arvidsson", "Löfgren", "Söderberg", "Nyberg",
    "Blomqvist", "Claesson", "Nordström", "Mårtensson", "Lundström", "Viklund", "Björklund",
    "Eliasson", "Pålsson", "Berggren", "Sandström", "Nordin", "Ström", "Åberg", "Hermansson",
    "Ekström", "Holmgren", "Sundberg", "Hedlund", "Dahlberg", "Hellström", "Sjögren",
    "Abrahamsson", "Martinsson", "Öberg", "Andreasson", "Falk", "Blom", "Månsson", "Ek",
    "Strand", "Åström", "Sundqvist", "Ljungberg", "Rosén", "Stenström", "Östlund",
    "Gyllenhjelm", "von Döbeln", "Adlercreutz", "Lejonhufvud", "Mörner af Morlanda",
]
ENGLISH_SURNAMES = [
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Miller", "Davis", "Wilson", "Taylor",
    "Clark", "Walker", "Wright", "Hall", "Young", "Allen", "King", "Scott", "Green", "Baker",
    "Adams", "Nelson", "Hill", "Campbell", "Mitchell", "Roberts", "Carter", "Phillips",
    "Evans", "Turner", "Parker", "Collins", "Edwards", "Stewart", "Morris", "Cooper", "Ward",
    "Fitzgerald", "Worthington-Smythe",
]
SWEDISH_PLACES = [
    "Åker, Södermanland", "Västerås, Västmanland", "Ödeshög, Östergötland", "Mora, Dalarna",
    "Nås, Dalarna", "Älvdalen, Dalarna", "Skövde, Västergötland", "Jönköping, Småland",
    "Växjö, Småland", "Kalmar, Småland", "Lund, Skåne", "Ystad, Skåne", "Malmö, Skåne",
    "Göteborg, Västergötland", "Uppsala, Uppland", "Östhammar, Uppland", "Norrtälje, Uppland",
    "Gävle, Gästrikland", "Hudiksvall, Hälsingland", "Sundsvall, Medelpad",
    "Härnösand, Ångermanland", "Umeå, Västerbotten", "Luleå, Norrbotten", "Visby, Gotland",
    "Karlstad, Värmland", "Örebro, Närke", "Linköping, Östergötland", "Nyköping, Södermanland",
    "Stockholm, Stockholms stad", "Hedemora, Dalarna", "Rättvik, Dalarna", "Tuna",
    "Skånela", "Vårdinge", "Ösmo", "Björkvik", "Dädesjö", "Fröderyd", "Säby", "Ås",
]
ENGLISH_PLACES = [
    "Bristol, Gloucestershire, England", "York, Yorkshire, England", "London, England",
    "Bath, Somerset, England", "Norwich, Norfolk, England", "Chester, Cheshire, England",
    "Boston, Massachusetts, USA", "Minneapolis, Minnesota, USA", "Chicago, Illinois, USA",
    "Rock Island, Illinois, USA", "Worcester, Massachusetts, USA",
]
MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
BAD_DATES = ["BET 1850 AND 1860", "FROM 1850 TO 1860", "CAL 1850", "INT 1850", "abt 1850",
             "1850 JAN", "5 1850", "??? 1850", "32 JAN 1850", "0 JAN 1850", "JAN 1850 AD",
             "1850/51", "5 JAN 18??", "JAN  1850", "Sept 1850", "18 5 1850", "ca 1850"]
PERSON_EVENTS = [("BIRT", 0.92), ("CHR", 0.45), ("CONF", 0.06), ("EMIG", 0.03),
                 ("DEAT", 0.55), ("BURI", 0.30)]
FAMILY_EVENTS = [("MARB", 0.05), ("MARR", 0.82), ("DIV", 0.02)]

# ANSEL: the combining mark, then the letter it goes on.
ANSEL_PAIRS = {"å": b"\xeaa", "ä": b"\xe8a", "ö": b"\xe8o", "Å": b"\xeaA", "Ä": b"\xe8A",
               "Ö": b"\xe8O", "é": b"\xe2e", "ü": b"\xe8u"}
# A mark with no letter it combines with: the program logs it and writes "*".
ANSEL_BAD_PAIR = b"\xe2z"


def cp437(text):
    return text.encode("cp437")


def ansel(text):
    out = bytearray()
    for char in text:
        pair = ANSEL_PAIRS.get(char)
        if pair is not None:
            out += pair
        elif ord(char) < 0x80:
            out.append(ord(char))
        else:
            raise ValueError(f"{char!r} has no ANSEL form here")
    return bytes(out)


@dataclasses.dataclass
class Expected:
    """What a correct conversion makes of the file (texts in code page 437)."""
    lines: list            # (tuple of surname choices, place, year) per extract line, in order
    persons_read: int      # INDI records with at least one NAME line
    families_read: int     # FAM records with both a husband and a wife pointer
    bad_dates: int         # "Okänt datumformat" entries
    unknown_records: int   # level-0 records pass 2 does not know (the NOTE records)
    bad_marks: int         # "Felaktig diakritisk kombination" entries (both passes)


@dataclasses.dataclass
class Person:
    xref: str
    male: bool
    given: str
    surname: str
    names: list = dataclasses.field(default_factory=list)  # NAME values as unicode text
    fams: list = dataclasses.field(default_factory=list)
    famc: list = dataclasses.field(default_factory=list)


class Generator:
    def __init__(self, persons, families, seed, charset, shuffle_ids):
        self.rng = random.Random(seed)
        self.persons_wanted = persons
        self.families_wanted = families
        self.charset = charset
        self.encode = ansel if charset == "ANSEL" else cp437
        self.shuffle_ids = shuffle_ids
        self.out = []
        self.bad_dates_in_record = 0
        self.expected = Expected([], 0, 0, 0, 0, 0)

    # Small helpers on the one random stream, so that a seed always gives the same file.
    def chance(self, p):
        return self.rng.random() < p

    def pick(self, items):
        return items[int(self.rng.random() * len(items))]

    def between(self, low, high):
        return low + int(self.rng.random() * (high - low + 1))

    def line(self, text):
        self.out.append(self.encode(text) + b"\r\n")

    def raw_line(self, data):
        self.out.append(data + b"\r\n")

    # Dates: the forms the program accepts, each with the year it yields, and now and then
    # one it rejects (year None).
    def date(self, year):
        if self.chance(0.02):
            return self.pick(BAD_DATES), None
        month = self.pick(MONTHS)
        day = self.between(1, 28)
        form = self.between(0, 11)
        text = [f"{day} {month} {year}",
                f"{day} {month.capitalize()} {year}",
                f"{day:02d} {month.lower()} {year}",
                f"{month} {year}",
                f"{year}",
                f"ABT {year}",
                f"BEF {day} {month} {year}",
                f"AFT {month} {year}",
                f"EST {year}",
                f"?? {month} {year}",
                f".. ??? {year}",
                f"{day} ... {year}"][form]
        return text, f"{year:04d}"

    def place(self, english):
        return self.pick(ENGLISH_PLACES if english else SWEDISH_PLACES)

    def make_people(self):
        people = []
        for n in range(self.persons_wanted):
            english = self.chance(0.15)
            male = self.chance(0.5)
            if english:
                given = self.pick(ENGLISH_MEN if male else ENGLISH_WOMEN)
                surname = self.pick(ENGLISH_SURNAMES)
            else:
                given = self.pick(SWEDISH_MEN if male else SWEDISH_WOMEN)
                surname = self.pick(SWEDISH_SURNAMES)
            people.append(Person(f"I{n + 1}", male, given, surname))
        if self.shuffle_ids:
            numbers = list(range(1, len(people) + 1))
            self.rng.shuffle(numbers)
            for person, number in zip(people, numbers):
                person.xref = f"I{number}"
        return people

    def make_families(self, people):
        men = [p for p in people if p.male]
        women = [p for p in people if not p.male]
        families = []
        for n in range(self.families_wanted):
            husband = self.pick(men) if men else None
            wife = self.pick(women) if women else None
            children = [self.pick(people) for _ in range(self.between(0, 5))] if people else []
            families.append([f"F{n + 1}", husband, wife, children])
        if self.shuffle_ids:
            numbers = list(range(1, len(families) + 1))
            self.rng.shuffle(numbers)
            for family, number in zip(families, numbers):
                family[0] = f"F{number}"
        for xref, husband, wife, children in families:
            for child in children:
                child.famc.append(xref)
                child.surname = husband.surname if husband else child.surname
            if husband:
                husband.fams.append(xref)
            if wife:
                wife.fams.append(xref)
        return families

    def write_header(self):
        self.line("0 HEAD")
        self.line("1 SOUR GENGEDCOM")
        self.line("2 VERS 1.0")
        self.line("2 NAME Capacity generator")
        self.line("1 DEST ORTREG")
        self.line("1 DATE 22 DEC 2026")
        self.line(f"1 CHAR {self.charset}")
        self.line("1 SUBM @U1@")
        self.line("1 GEDC")
        self.line("2 VERS 5.5")
        self.line("2 FORM LINEAGE-LINKED")
        self.line("1 LANG Swedish")
        self.line("0 @U1@ SUBM")
        self.line("1 NAME Släktforskare Åsa Öberg")
        self.line("1 ADDR Storgatan 1")
        self.line("2 CONT 123 45 Västerås")

    def write_event(self, tag, level, year, english, lines, surnames, in_family):
        """An event record part; notes the extract lines it must give."""
        self.line(f"{level} {tag}" + (" Y" if tag in ("BIRT", "DEAT") and self.chance(0.1)
                                      else ""))
        event_year = None
        place = b""
        if self.chance(0.92):
            text, event_year = self.date(year)
            self.line(f"{level + 1} DATE {text}")
            if event_year is None:
                self.bad_dates_in_record += 1
        if self.chance(0.85):
            place_text = self.place(english)
            self.line(f"{level + 1} PLAC {place_text}")
            place = cp437(place_text)
        if self.chance(0.15):
            # A citation: its DATE stands two levels below the event and is not the event's.
            self.line(f"{level + 1} SOUR @S{self.between(1, 3)}@")
            self.line(f"{level + 2} PAGE Vol. {self.between(1, 40)}, s. {self.between(1, 300)}")
            self.line(f"{level + 2} DATE FROM 1900 TO 1910")
        if event_year is not None:
            for choices in surnames:
                if choices:
                    lines.append((choices, place, event_year.encode()))

    def write_person(self, person):
        english = person.surname in ENGLISH_SURNAMES
        self.line(f"0 @{person.xref}@ INDI")
        surname_choices = []
        kind = self.rng.random()
        if kind < 0.01:
            pass  # no NAME line: not in the index, skipped in pass 2
        elif kind < 0.02:
            self.line(f"1 NAME {person.given}")  # no slash: an empty surname, no lines
            surname_choices = [b""]
        elif kind < 0.025:
            self.line(f"1 NAME {person.given} /{person.surname}")  # no closing slash
            surname_choices = [cp437(person.surname)]
        else:
            self.line(f"1 NAME {person.given} /{person.surname}/")
            surname_choices = [cp437(person.surname)]
            if not person.male and person.fams and self.chance(0.2):
                married = self.pick(ENGLISH_SURNAMES if english else SWEDISH_SURNAMES)
                self.line(f"1 NAME {person.given} /{married}/")
                self.line("2 TYPE married")
                surname_choices.append(cp437(married))
        self.line(f"1 SEX {'M' if person.male else 'F'}")
        if surname_choices:
            self.expected.persons_read += 1
        choices = tuple(dict.fromkeys(c for c in surname_choices if c))
        person.choices = choices
        born = self.between(1650, 1920)
        lines = []
        self.bad_dates_in_record = 0
        for tag, share in PERSON_EVENTS:
            if self.chance(share):
                year = born + (0 if tag in ("BIRT", "CHR") else self.between(15, 80))
                self.write_event(tag, 1, year, english, lines, [choices], False)
        if self.chance(0.3):
            self.line(f"1 OCCU {self.pick(['Bonde', 'Torpare', 'Smed', 'Dräng', 'Piga', 'Farmer'])}")
            if self.chance(0.2):
                # An event tag below an attribute starts no event of a person.
                year = born + 30
                self.line(f"2 EVEN {year}")
                self.line(f"3 DATE {year}")
        for xref in person.famc:
            self.line(f"1 FAMC @{xref}@")
        for xref in person.fams:
            self.line(f"1 FAMS @{xref}@")
        if surname_choices:
            self.expected.lines.extend(lines)
            self.expected.bad_dates += self.bad_dates_in_record

    def write_family(self, xref, husband, wife, children):
        self.line(f"0 @{xref}@ FAM")
        kind = self.rng.random()
        husband_line = f"1 HUSB @{husband.xref}@" if husband else None
        wife_line = f"1 WIFE @{wife.xref}@" if wife else None
        if kind < 0.01:
            wife_line = None
        elif kind < 0.02:
            husband_line = None
        elif kind < 0.025:
            husband_line = "1 HUSB"  # no pointer: the family is not stored
        for text in (husband_line, wife_line):
            if text:
                self.line(text)
        for child in children:
            self.line(f"1 CHIL @{child.xref}@")
        stored = (husband_line is not None and husband_line != "1 HUSB" and husband is not None
                  and wife_line is not None and wife is not None)
        year = self.between(1670, 1950)
        english = self.chance(0.15)
        lines = []
        self.bad_dates_in_record = 0
        surnames = [husband.choices if husband else (), wife.choices if wife else ()]
        for tag, share in FAMILY_EVENTS:
            if self.chance(share):
                self.write_event(tag, 1, year, english, lines, surnames, True)
        if stored:
            self.expected.families_read += 1
            self.expected.lines.extend(lines)
            self.expected.bad_dates += self.bad_dates_in_record

    def write_sources_and_notes(self):
        for n in range(1, 4):
            self.line(f"0 @S{n}@ SOUR")
            self.line(f"1 TITL Husförhörslängd {n}")
            self.line("1 AUTH Svenska kyrkan")
        notes = max(1, self.persons_wanted // 5000)
        for n in range(1, notes + 1):
            self.line(f"0 @N{n}@ NOTE Anteckning {n}")
            self.line("1 CONT " + "En lang rad i en anteckning. " * 10)  # longer than 255 bytes
            self.line("1 CONC slut")
            self.expected.unknown_records += 1
            if self.charset == "ANSEL":
                self.raw_line(b"1 CONT Felaktigt tecken " + ANSEL_BAD_PAIR)
                self.expected.bad_marks += 2  # the line is read in both passes

    def generate(self):
        people = self.make_people()
        families = self.make_families(people)
        self.write_header()
        for person in people:
            self.write_person(person)
        for family in families:
            self.write_family(*family)
        self.write_sources_and_notes()
        self.line("0 TRLR")
        return b"".join(self.out), self.expected


TRAILER = b"0 TRLR\r\n"


def add_tail_families(data, expected, count):
    """The file with count more families before its trailer, FZ000001 upwards, each with a
    husband and a wife pointer (to I1 and I2) and no event: all are stored, none writes a line.
    Their ids sort after every other family id, so they go behind the family index's last
    entry: they fill its last page and then make one new page for every 61."""
    if not data.endswith(TRAILER):
        raise ValueError("not a generated file")
    tail = b"".join(b"0 @FZ%06d@ FAM\r\n1 HUSB @I1@\r\n1 WIFE @I2@\r\n" % (n + 1)
                    for n in range(count))
    return (data[:-len(TRAILER)] + tail + TRAILER,
            dataclasses.replace(expected, families_read=expected.families_read + count))


def generate(persons, families=None, seed=1, charset="ANSEL", tail_families=0,
             shuffle_ids=False):
    """Answers (file bytes, Expected). Families default to a third of the persons."""
    if families is None:
        families = persons // 3
    if charset not in ("ANSEL", "IBMPC"):
        raise ValueError("charset must be ANSEL or IBMPC")
    data, expected = Generator(persons, families, seed, charset, shuffle_ids).generate()
    return add_tail_families(data, expected, tail_families) if tail_families else (data, expected)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--persons", type=int, required=True)
    parser.add_argument("--families", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--charset", choices=["ANSEL", "IBMPC"], default="ANSEL")
    parser.add_argument("--tail-families", type=int, default=0)
    parser.add_argument("--shuffle-ids", action="store_true")
    parser.add_argument("-o", "--output", required=True)
    args = parser.parse_args(argv)
    data, expected = generate(args.persons, args.families, args.seed, args.charset,
                              args.tail_families, args.shuffle_ids)
    with open(args.output, "wb") as out:
        out.write(data)
    lines = data.count(b"\n")
    print(f"{args.output}: {len(data)} bytes, {lines} lines, "
          f"{expected.persons_read} persons and {expected.families_read} families found, "
          f"{len(expected.lines)} extract lines", file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1:])
