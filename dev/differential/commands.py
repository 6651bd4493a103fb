"""Commands beside the menu: one random run makes the input files as the
menu's runs do, then one operation twice, once as a command
(`kestrel select IN OUT --codes ...`) and once as the menu's script form
with the same answers, each in a scratch directory of its own.

What must hold: where the menu completes, the command completes and its
output files are the menu's byte for byte; where the menu ends with a fatal
report, the command ends with status 1 and the same message, and leaves no
output; a command may refuse (status 2) what it finds wrong before it
starts (an input's coordinate file missing, say, which the menu reads as empty),
and then writes nothing. Either way the command changes no input and
leaves no temporary behind.
"""

import hashlib
import random
import re

import content
import scenario

VERBS = ["select", "export", "import", "trim", "rotate", "fragment", "text"]
MENU_CHOICE = {"select": 1, "export": 2, "trim": 3, "rotate": 4, "import": 5, "fragment": 6, "text": 7}
DEGREES = ["0", "90", "-90", "360", "33.3", "180", "45", "1E38", "-720.5", "0.001", " 12 ", "2D1"]
INVALID_OPTIONS = ["4", "0", "9", "-1"]


class CommandCase(scenario.Case):
    def __init__(self, seed):
        super().__init__(seed)
        self.verb = None
        self.arguments = []  # the command's, after the program's name
        self.outputs = []  # files both must write, by name


def data_base_outputs(name):
    return [name + extension for extension in (".NDX", ".LSF", ".NOD")]


def readable_data_bases(dialogue, case):
    return sorted(n for n in dialogue.data_bases if n + ".NDX" in case.files)


def code_texts(rng, codes):
    texts = []
    for _ in range(rng.choice([1, 1, 2, 3, 4])):
        choice = rng.random()
        if choice < 0.7 and codes:
            value = rng.choice(codes)
        elif choice < 0.85:
            value = content.random_code(rng)
        else:
            value = rng.choice([12.5, 99.5, 1e6, 3.0, 700.0])
        if value > 0:
            texts.append(scenario.number_text(value))
    spelt = {"10": "1E1", "20": "2D1", "3": "3.0", "400": " 400 "}
    return [spelt.get(t, t) if rng.random() < 0.2 else t for t in texts]


def codes_dialogue(rng, codes):
    """The command's code options and the menu's answers for them."""
    texts = code_texts(rng, codes)
    if not texts or rng.random() < 0.35:
        return ["--all"], ["-1"]
    return ["--codes", ",".join(texts)], texts + ["0"]


def select_case(rng, case, dialogue):
    inputs = readable_data_bases(dialogue, case)
    source = rng.choice(inputs)
    options, answers = codes_dialogue(rng, dialogue.codes_of(source))
    case.arguments = ["select", source, "OUT"] + options
    case.outputs = data_base_outputs("OUT")
    return [source, "OUT"] + answers


def export_case(rng, case, dialogue):
    source = rng.choice(readable_data_bases(dialogue, case))
    options, answers = codes_dialogue(rng, dialogue.codes_of(source))
    case.arguments = ["export", source, "out.txt"] + options
    case.outputs = ["out.txt"]
    return [source, "out.txt"] + answers


def import_case(rng, case, dialogue):
    files = dialogue.plain_files["ascii"] or dialogue.plain_files["text"]
    if not files:
        return None
    source = rng.choice(files)
    case.arguments = ["import", source, "OUT"]
    case.outputs = data_base_outputs("OUT")
    return [source, "OUT"]


def trim_case(rng, case, dialogue):
    inputs = readable_data_bases(dialogue, case)
    source = rng.choice(inputs)
    borders = [n for n in inputs if n.startswith("BORDER")]
    small = [n for n in inputs if dialogue.sizes.get(n, 1 << 30) <= 40]
    border = rng.choice(borders) if borders and (rng.random() < 0.8 or not small) else rng.choice(small or inputs)
    case.arguments = ["trim", source, "OUT", "--border", border]
    case.outputs = data_base_outputs("OUT")
    return [source, "OUT", border]


def rotate_case(rng, case, dialogue):
    source = rng.choice(readable_data_bases(dialogue, case))
    degrees = rng.choice(DEGREES + [scenario.number_text(rng.uniform(-400, 400))])
    case.arguments = ["rotate", source, "OUT", "--degrees=" + degrees]
    case.outputs = data_base_outputs("OUT")
    return [source, "OUT", degrees]


def fragment_case(rng, case, dialogue):
    source = rng.choice(readable_data_bases(dialogue, case))
    case.arguments = ["fragment", source, "OUT"]
    case.outputs = data_base_outputs("OUT")
    return [source, "OUT"]


def texts_line(prefix, text):
    """A line of the file of numbered texts holding `text` exactly."""
    if text != text.strip(" ") or text.startswith('"') or text == "":
        text = '"' + text + '"'
    return prefix + " " + text if text != '""' or prefix == "+" else prefix


def held_records(case, name):
    """The records of a text file the run made, where it is known."""
    note = next((n for n in case.notes if n.startswith(name + ": ")), "")
    data = case.files.get(name)
    if data is None or "garbage" in note:
        return None
    return data.count(b'"EOT"')


def text_case(rng, case, dialogue):
    existing = [n for n in dialogue.plain_files["text"] if held_records(case, n) is not None]
    append = bool(existing) and rng.random() < 0.4
    name = rng.choice(existing) if append else "out.txt"
    number = held_records(case, name) if append else 0
    answers = ["Y" if append else "N", name]
    lines = ["# made for run %d" % case.seed]
    for _ in range(rng.choice([0, 1, 2, 3, 6])):
        skip = rng.choice([0, 0, 0, 1, 3])
        answers += [rng.choice(INVALID_OPTIONS) for _ in range(skip)]
        number += skip + 1
        texts = [content.random_text(rng) for _ in range(rng.choice([0, 1, 1, 2, 4]))]
        if texts and texts[0] == " " and rng.random() < 0.5:
            texts[0] = "  LEAD"
        if len(texts) <= 1 and rng.random() < 0.5:
            answers += ["1", texts[0] if texts else ""]
        else:
            answers += ["2"] + texts + [""]
        lines.append(texts_line(str(number), texts[0] if texts else ""))
        lines += [texts_line("+", text) for text in texts[1:]]
        if rng.random() < 0.2:
            lines.append("")
    answers.append("3")
    case.files["texts"] = "".join(line + "\n" for line in lines).encode("latin-1")
    case.arguments = ["text", name, "--from", "texts"] + (["--append"] if append else [])
    case.outputs = [name]
    return answers


CASES = {"select": select_case, "export": export_case, "import": import_case, "trim": trim_case,
         "rotate": rotate_case, "fragment": fragment_case, "text": text_case}


def make_case(seed, verbs):
    rng = random.Random(seed)
    for _ in range(50):
        case = CommandCase(seed)
        frame = content.Frame(rng)
        dialogue = scenario.Dialogue(rng, case, frame)
        dialogue.newline = b"\n"
        scenario.build_inputs(rng, case, dialogue, frame)
        case.directories = [d for d in case.directories if d != scenario.SUB_DIRECTORY]
        case.verb = rng.choice(verbs)
        if case.verb not in ("import", "text") and not readable_data_bases(dialogue, case):
            continue
        answers = CASES[case.verb](rng, case, dialogue)
        if answers is None:
            continue
        if case.verb in ("select", "export", "trim", "rotate", "fragment", "import"):
            stale = case.outputs[0]
            if any(name.upper() == stale.upper() for name in case.files):
                continue  # an output of that name in another letter case: a case of its own
        case.choices = [MENU_CHOICE[case.verb], 8]
        case.answers = "".join(a + "\n" for a in [str(MENU_CHOICE[case.verb])] + answers + ["8"]).encode("latin-1")
        if rng.random() < 0.15:
            case.file_limit = rng.choice([0, 1, 100, 511, 512, 1000, 4096, 10000, 50000, rng.randint(0, 200000)])
            case.notes.append("file size limit %d bytes" % case.file_limit)
        return case
    raise RuntimeError("no case could be made for seed %d" % seed)


def same_bytes(entry, data):
    return entry is not None and entry[0] == "file" and entry[2] == len(data) and \
        entry[3] == hashlib.sha256(data).hexdigest()


def judge(case, menu, command):
    """How the two runs went, and what differs: (kind, [differences])."""
    found = []
    outputs = set(case.outputs)
    left = sorted(n for n in command.files if n.split("/")[-1].startswith("."))
    if left:
        found.append("command left %s" % ", ".join(left))
    created = sorted(set(command.files) - set(case.files) - outputs - set(case.directories))
    if created:
        found.append("command created %s" % ", ".join(created))
    completed = command.status == 0
    for name, data in sorted(case.files.items()):
        if (name not in outputs or not completed) and not same_bytes(command.files.get(name), data):
            found.append("command changed its input %s" % name)
    if not completed:
        written = sorted(n for n in outputs if n not in case.files and n in command.files)
        if written:
            found.append("a command that did not complete wrote %s" % ", ".join(written))
    if menu.status == "timeout" or command.status == "timeout":
        return "timeout", found + ["timeout: menu %s, command %s" % (menu.status, command.status)]
    error = command.stderr.read().decode("latin-1")
    if command.status == 2:
        return "refused: " + refusal_kind(error), found
    if menu.status == 0 and command.status == 0:
        for name in sorted(outputs):
            one, two = menu.files.get(name), command.files.get(name)
            if one is None or two is None or one[2:] != two[2:]:
                found.append("%s: menu %s, command %s" % (name, summary(one), summary(two)))
        return "both completed", found
    if menu.status == 1 and command.status == 1:
        message = menu.fatal_message() or ""
        if message + " (error " not in error:
            found.append("menu's fatal report %r, command's error %r" % (message, error.strip()[-300:]))
        return "both failed: " + re.sub(r"\d+", "N", message), found
    return "status", found + ["menu status %s, command status %s: %s" % (menu.status, command.status,
                                                                       error.strip()[-300:])]


def summary(entry):
    if entry is None:
        return "none"
    return "%s of %d bytes" % (entry[0], entry[2])


def refusal_kind(error):
    line = error.strip().splitlines()[-1] if error.strip() else ""
    line = re.sub(r"kestrel \w+: ", "", line)
    line = re.sub(r"[^ ]+\.(NDX|LSF|NOD|txt)\b", "FILE", line)
    line = re.sub(r"\d+", "N", line)
    return line
