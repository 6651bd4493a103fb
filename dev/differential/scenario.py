"""One random run: the input files of the scratch directory, the answer file
that drives the menu, and a file size limit for some runs.

The answers follow the program's dialogue as far as it can be foreseen: the
generator keeps track of which data bases and text files exist, so that an
existing output name is followed by a Y/N answer, a missing input name by
the key that the retry waits for, and so on. Where the foresight fails (a
damaged file ends the run early, say) the rest of the answers simply go
unread, in both runs alike.
"""

import random

import content

INVALID = 0  # stands for the invalid menu answers in --choices and counts
CHOICE_WEIGHTS = {1: 14, 2: 12, 3: 14, 4: 12, 5: 14, 6: 14, 7: 10, INVALID: 6}

NAME_POOL = ["MAP", "DB1", "OUT", "SEL", "A", "map2", "X_Y", "TRIMMED", "PIECES", "ROT", "NEWDB", "Q9",
             "VERYLONGNAME12", "b"]
MISSING_DIRECTORY = "nodir"
SUB_DIRECTORY = "sub"


class Case:
    """Everything one run needs, identical for both binaries."""

    def __init__(self, seed):
        self.seed = seed
        self.files = {}  # relative path -> bytes
        self.directories = []  # relative paths, made before the files
        self.answers = b""
        self.file_limit = None  # bytes, or None
        self.choices = []  # menu choices in answer order; INVALID for the others
        self.notes = []


class Dialogue:
    def __init__(self, rng, case, frame):
        self.rng = rng
        self.case = case
        self.frame = frame
        self.newline = rng.choices([b"\n", b"\r\n", b"\r"], [92, 5, 3])[0]
        self.parts = []
        self.data_bases = {}  # base name -> codes it holds (a guess for outputs)
        # base name -> entries, for the data bases written before the run and
        # not written over since
        self.sizes = {}
        self.plain_files = {"ascii": [], "text": []}
        self.has_sub_directory = False
        self.refused_names = []  # names whose existence test fails with an error other than 53

    # Answers.

    def line(self, text):
        self.parts.append(text.encode("latin-1") + self.newline)

    def key(self):
        """The one key that a retry or an invalid choice waits for. After a
        CR, an LF would be taken as part of that line end, and the wait
        would take the first byte of the next answer instead."""
        keys = [b"x", b" ", b"k", b"q"] + ([b"\n"] if self.newline != b"\r" else [])
        self.parts.append(self.rng.choice(keys))

    def string_answer(self, text):
        """A string answer, now and then typed with blanks around it, in
        quotes, or after an answer that is refused with Redo from start."""
        rng = self.rng
        if rng.random() < 0.04:
            self.line(rng.choice(["A,B", '"X" Y', "1,2"]))
        choice = rng.random()
        if text and choice < 0.05:
            text = "  " + text + "  "
        elif text and choice < 0.08 and "," not in text and '"' not in text:
            text = '"' + text + '"'
        self.line(text)

    def number_answer(self, text, integer=False):
        rng = self.rng
        if rng.random() < 0.04:
            self.line(rng.choice(["12ABC", "1,2", "4 5", "1E99"] + (["40000", "-32769"] if integer else [])))
        if rng.random() < 0.04 and text and text[0] != " ":
            text = " " + text + " "
        self.line(text)

    # Names.

    def fresh_name(self, taken):
        rng = self.rng
        for _ in range(20):
            name = rng.choice(NAME_POOL)
            if rng.random() < 0.3:
                name += str(rng.randint(1, 9))
            if self.has_sub_directory and rng.random() < 0.08:
                name = SUB_DIRECTORY + "/" + name
            if name not in taken:
                return name
        return "N%d" % rng.randint(100, 999)

    def missing_input_name(self):
        rng = self.rng
        lsf_only = [n[:-4] for n in self.case.files if n.endswith(".LSF") and n[:-4] + ".NDX" not in self.case.files]
        choice = rng.random()
        if lsf_only and choice < 0.3:
            return rng.choice(lsf_only)
        if self.refused_names and choice < 0.4:
            return rng.choice(self.refused_names)
        if choice < 0.45:
            return MISSING_DIRECTORY + "/MAP"
        return self.fresh_name(self.data_bases)

    def codes_of(self, name):
        codes = self.data_bases.get(name)
        return codes if codes else [content.random_code(self.rng) for _ in range(3)]

    # The two data base prompts.

    def ask_input(self):
        rng = self.rng
        for _ in range(3):
            choice = rng.random()
            if choice < 0.04 or (not self.data_bases and choice < 0.5):
                self.line("")
                return None
            if choice < 0.1 or not self.data_bases:
                self.string_answer(self.missing_input_name())
                self.key()
                continue
            name = self.pick_data_base()
            self.string_answer(name)
            return name
        self.line("")
        return None

    def pick_data_base(self):
        """Mostly a map, now and then a border or an output made earlier."""
        names = sorted(self.data_bases)
        weights = [1 if n.startswith("BORDER") else 4 for n in names]
        return self.rng.choices(names, weights)[0]

    def ask_output(self, input_name):
        rng = self.rng
        for _ in range(4):
            choice = rng.random()
            if choice < 0.04:
                self.line("")
                return None
            if choice < 0.08:
                refused = self.refused_names + [MISSING_DIRECTORY + "/" + rng.choice(NAME_POOL)]
                self.string_answer(rng.choice(refused))
                self.key()  # the error line (76, 75) and HIT ANY KEY TO RETRY
                continue
            if choice < 0.3 and self.data_bases:
                same = input_name is not None and choice < 0.13
                name = input_name if same else rng.choice(sorted(self.data_bases))
                aliased = same and self.has_sub_directory and rng.random() < 0.5
                if aliased:
                    # Another name of the same files. Never "./": an answer
                    # whose first byte a key wait takes would then name a
                    # file at the root of the file system.
                    name = SUB_DIRECTORY + "/../" + name
                self.string_answer(name)
                if input_name is not None and (same or name == input_name):
                    self.key()  # the data base being read cannot be written
                    continue
                answer = rng.choice(["Y", "y", " y ", "N", "n", "YES", "", "Y", "Y"])
                self.string_answer(answer)
                if answer.strip(" ").upper() == "Y":
                    self.sizes.pop(name, None)  # written over: its size is no longer known
                    return name
                continue
            name = self.fresh_name(self.data_bases)
            self.string_answer(name)
            self.data_bases[name] = list(self.data_bases.get(input_name, []))
            return name
        self.line("")
        return None

    def both_data_bases(self):
        """Input and output prompts; the output prompt comes even when the
        input was abandoned. None unless both names were given."""
        input_name = self.ask_input()
        output_name = self.ask_output(input_name)
        if input_name is None or output_name is None:
            return None
        return input_name, output_name

    def code_answers(self, codes):
        """Codes until 0 or a negative one ends the dialogue."""
        rng = self.rng
        for _ in range(rng.choice([0, 1, 1, 2, 3, 5, 8, 12])):
            choice = rng.random()
            if choice < 0.7:
                value = rng.choice(codes)
            elif choice < 0.85:
                value = content.random_code(rng)
            else:
                value = rng.choice([12.5, 99.5, 1e6, 3.0, 700.0])
            self.number_answer(number_text(value))
            if value <= 0:
                return
        self.number_answer(rng.choice(["0", "0", "-1", "-1", "-7", "", "-0.5", "0.0"]))

    # The operations.

    def select(self):
        names = self.both_data_bases()
        if names:
            self.code_answers(self.codes_of(names[0]))

    def export(self):
        rng = self.rng
        input_name = self.ask_input()
        if input_name is None:
            return
        choice = rng.random()
        existing = self.plain_files["ascii"] + self.plain_files["text"]
        if choice < 0.03:
            name = ""  # Bad file name or number
        elif choice < 0.06:
            name = MISSING_DIRECTORY + "/out.txt"
        elif choice < 0.08:
            name = rng.choice(sorted(self.data_bases)) + ".LSF"  # text over a data base file
        elif choice < 0.25 and existing:
            name = rng.choice(existing)
        else:
            name = "e%d.txt" % rng.randint(1, 30)
        self.string_answer(name)
        self.code_answers(self.codes_of(input_name))
        if name and name not in self.plain_files["ascii"]:
            self.plain_files["ascii"].append(name)

    def trim(self):
        rng = self.rng
        names = self.both_data_bases()
        if not names:
            return
        borders = [n for n in self.data_bases if n.startswith("BORDER") and n in self.sizes]
        choice = rng.random()
        if choice < 0.7 and borders:
            border = rng.choice(borders)
        elif choice < 0.86:
            # A map as its own border, or another: every entry is a border
            # that the whole input is trimmed on, so only a small one.
            small = [n for n in self.data_bases if self.sizes.get(n, 1 << 30) <= 40]
            border = rng.choice(sorted(small)) if small else "NOBORDER"
        elif choice < 0.93:
            border = "NOBORDER"
        elif choice < 0.97:
            border = ""
        else:
            border = MISSING_DIRECTORY + "/B"
        # The border is only read: a name that names no data base creates none.
        self.string_answer(border)

    def rotate(self):
        rng = self.rng
        if not self.both_data_bases():
            return
        degrees = rng.choice(["0", "90", "-90", "360", "33.3", "180", "45", "1E38", "", "-720.5", "0.001",
                              number_text(rng.uniform(-400, 400))])
        self.number_answer(degrees)

    def import_ascii(self):
        rng = self.rng
        choice = rng.random()
        if choice < 0.03:
            name = ""  # Bad file name or number
        elif choice < 0.06:
            name = "missing.txt"
        elif choice < 0.08 and self.data_bases:
            name = rng.choice(sorted(self.data_bases)) + rng.choice([".NDX", ".LSF", ".NOD"])
        elif choice < 0.1 and self.plain_files["text"]:
            name = rng.choice(self.plain_files["text"])
        elif self.plain_files["ascii"]:
            name = rng.choice(self.plain_files["ascii"])
        else:
            name = "missing.txt"
        self.string_answer(name)
        self.ask_output(None)

    def fragment(self):
        self.both_data_bases()

    def text_file(self):
        rng = self.rng
        append = rng.choice(["Y", "y", "N", "n", "", "YES", "N"])
        self.string_answer(append)
        appending = append.strip(" ").upper() == "Y"
        texts = self.plain_files["text"]
        choice = rng.random()
        if choice < 0.03:
            name = ""
        elif choice < 0.05:
            name = MISSING_DIRECTORY + "/t.txt"
        elif choice < 0.08:
            name = "none%d.txt" % rng.randint(1, 9) if appending else rng.choice(self.plain_files["ascii"] or ["t1.txt"])
        elif (choice < 0.6 or appending) and texts:
            name = rng.choice(texts)
        else:
            name = "t%d.txt" % rng.randint(1, 6)
        self.string_answer(name)
        if name and name not in texts:
            texts.append(name)
        for _ in range(rng.choice([0, 1, 1, 2, 3, 6])):
            self.text_record()
        self.number_answer(rng.choice(["3", "3", "3.4", "2.6"]), integer=True)

    def text_record(self):
        rng = self.rng
        option, meaning = rng.choice([("1", 1), ("1", 1), ("2", 2), ("2", 2), ("1.4", 1), ("1.5", 2), ("2.5", 2),
                                      ("0.6", 1), ("0", 0), ("4", 0), ("", 0), ("-1", 0), ("32767", 0)])
        self.number_answer(option, integer=True)
        if meaning == 1:
            self.typed_text()
        elif meaning == 2:
            for _ in range(rng.choice([0, 1, 2, 2, 3, 5])):
                self.typed_text(allow_empty=False)
            self.line("")

    def typed_text(self, allow_empty=True):
        rng = self.rng
        choice = rng.random()
        if choice < 0.03 and allow_empty:
            text = ""
        elif choice < 0.05:
            text = "y" * rng.choice([256, 300])  # longer than a typed line can be
        elif choice < 0.08:
            text = "A\tB" + rng.choice(["\x7fC", "\x08D", "\x01E", "\xe9"])
        else:
            text = content.random_text(rng)
        self.line(text)

    def invalid_choice(self):
        rng = self.rng
        if rng.random() < 0.25:
            self.line(rng.choice(["12ABC", "1,2", "40000", "-32769"]))  # refused, asked again: no key
            return
        self.line(rng.choice(["0", "", "9", "-1", "0.5", "32767", "-32768", "10"]))
        self.key()

    def operation(self, choice):
        {1: self.select, 2: self.export, 3: self.trim, 4: self.rotate, 5: self.import_ascii, 6: self.fragment,
         7: self.text_file, INVALID: self.invalid_choice}[choice]()

    def menu_choice(self, choice):
        if choice == INVALID:
            self.operation(choice)
            return
        text = str(choice)
        if choice == 1 and self.rng.random() < 0.1:
            text = self.rng.choice(["1.4", "0.6", " 1"])
        self.number_answer(text, integer=True)
        self.operation(choice)


def number_text(value):
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    return ("%.9g" % value).upper()


def build_inputs(rng, case, dialogue, frame):
    """The data bases, border data bases, ASCII and text files of the run."""
    damage_chance = rng.choice([0.0, 0.15, 0.15, 0.5, 0.9])
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        name = dialogue.fresh_name(dialogue.data_bases)
        if "/" in name:
            name = name.split("/")[1]
        mapped = content.random_map(rng, frame)
        files, notes = content.write_data_base(rng, name, mapped, damage_chance)
        case.files.update(files)
        case.notes.append("%s: %d entries, %s, %s" % (name, len(mapped.entries), frame.style, ", ".join(notes)))
        if name + ".NDX" in files:
            dialogue.data_bases[name] = mapped.codes()
            dialogue.sizes[name] = len(mapped.entries)
    for number in range(rng.choice([1, 1, 2])):
        name = "BORDER%d" % number if number else "BORDER"
        borders = content.border_content(rng, frame)
        files, notes = content.write_data_base(rng, name, borders, damage_chance * 0.3)
        case.files.update(files)
        case.notes.append("%s: %d borders %s, %s" % (name, len(borders.entries),
                                                     [len(e[1]) for e in borders.entries], ", ".join(notes)))
        dialogue.data_bases[name] = [400.0]
        dialogue.sizes[name] = len(borders.entries)
    for number in range(rng.choice([0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3])):
        name = "a%d.txt" % number
        data, mapped, notes = content.ascii_file(rng, frame)
        case.files[name] = data
        dialogue.plain_files["ascii"].append(name)
        case.notes.append("%s: %d entries, %s" % (name, len(mapped.entries), ", ".join(notes) or "sound"))
    if rng.random() < 0.4:
        data, notes = content.text_file(rng)
        case.files["t1.txt"] = data
        dialogue.plain_files["text"].append("t1.txt")
        case.notes.append("t1.txt: " + ", ".join(notes))
    if rng.random() < 0.1:
        case.directories.append(SUB_DIRECTORY)
        dialogue.has_sub_directory = True
    if rng.random() < 0.03:
        # A directory where an index file is expected: opened for reading, it
        # passes the existence test; opened for writing, it fails.
        case.directories.append("DIRDB.NDX")
        dialogue.refused_names.append("DIRDB")
        case.notes.append("DIRDB.NDX is a directory")


def make_case(seed, allowed_choices):
    rng = random.Random(seed)
    case = Case(seed)
    frame = content.Frame(rng)
    dialogue = Dialogue(rng, case, frame)
    build_inputs(rng, case, dialogue, frame)
    weights = [CHOICE_WEIGHTS[c] for c in allowed_choices]
    for _ in range(rng.choice([1, 1, 2, 2, 3, 4, 6]) if allowed_choices else 0):
        choice = rng.choices(allowed_choices, weights)[0]
        case.choices.append(choice)
        dialogue.menu_choice(choice)
    ending = rng.random()
    if ending < 0.82:
        case.choices.append(8)
        dialogue.number_answer(rng.choice(["8", "8", "8", "8.5", "7.5"]), integer=True)
    answers = b"".join(dialogue.parts)
    if ending >= 0.82 and ending < 0.95 and answers:
        answers = answers[:rng.randrange(len(answers))]  # the answers end part way
        case.notes.append("answers cut")
    case.answers = answers
    if rng.random() < 0.15:
        case.file_limit = rng.choice([0, 1, 100, 511, 512, 1000, 4096, 10000, 50000, rng.randint(0, 200000)])
        case.notes.append("file size limit %d bytes" % case.file_limit)
    return case
