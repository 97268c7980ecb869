"""The Debian package and the manual page: what `cmake --install` and the package put in
place, and the installed program converting a file as the built one does.

The package is made with the build's own CPack configuration, into a scratch folder so that the
test leaves the build folder as it was.
"""
import os
import pathlib
import re
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(__file__).parents[2]
BUILD_DIR = pathlib.Path(os.environ.get("MORAX_BUILD_DIR", SOURCE_DIR / "build"))
CMAKE = os.environ.get("MORAX_CMAKE", "cmake")
CPACK = os.environ.get("MORAX_CPACK", "cpack")
MAN_PAGE = SOURCE_DIR / "man" / "morax.1"
FIXTURES = SOURCE_DIR / "tests" / "end_to_end" / "fixtures"
CORPUS = SOURCE_DIR.parent / "shared" / "corpus"

SECTIONS = ["NAMN", "SYNOPSIS", "BESKRIVNING", "FILER", "SLUTSTATUS", "TANGENTER",
            "TECKENUPPS\\(:ATTNINGAR", "EXEMPEL"]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, check=True, **kwargs)


def convert(program, ged, workdir):
    """Runs a morax on ged in workdir without a terminal; answers (status, extract, log)."""
    workdir.mkdir()
    (workdir / "in.ged").write_bytes(ged)
    done = subprocess.run([str(program), "in.ged", "ut.txt", "4711"], cwd=workdir,
                          input=b"", capture_output=True, timeout=300)
    return done.returncode, (workdir / "ut.txt").read_bytes(), (workdir / "GED.LOG").read_bytes()


@pytest.mark.parametrize("device", [["-z"], ["-Tutf8"]])
def test_man_page_renders_without_warnings(device):
    # -z alone does not look glyphs up; a real device also catches an unknown escape.
    done = subprocess.run(["groff", "-man", "-ww", *device, str(MAN_PAGE)], capture_output=True)
    assert done.returncode == 0
    assert done.stderr == b""


def test_man_page_has_its_sections_in_order():
    headings = re.findall(r"^\.SH (.+)$", MAN_PAGE.read_text(encoding="ascii"), re.MULTILINE)
    assert headings == SECTIONS


def test_install_puts_the_program_and_the_page(tmp_path):
    run([CMAKE, "--install", str(BUILD_DIR), "--prefix", str(tmp_path)])
    installed = sorted(str(p.relative_to(tmp_path)) for p in tmp_path.rglob("*") if p.is_file())
    assert installed == ["bin/morax", "share/man/man1/morax.1"]
    assert os.access(tmp_path / "bin" / "morax", os.X_OK)
    assert (tmp_path / "share/man/man1/morax.1").read_bytes() == MAN_PAGE.read_bytes()


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    """The .deb that the build's package configuration makes."""
    out = tmp_path_factory.mktemp("package")
    run([CPACK, "--config", str(BUILD_DIR / "CPackConfig.cmake"), "-B", str(out)])
    debs = list(out.glob("*.deb"))
    assert len(debs) == 1, debs
    return debs[0]


@pytest.fixture(scope="module")
def installed_root(package, tmp_path_factory):
    root = tmp_path_factory.mktemp("root")
    run(["dpkg-deb", "-x", str(package), str(root)])
    return root


def control_field(package, name):
    return run(["dpkg-deb", "-f", str(package), name]).stdout.decode().strip()


def test_package_is_named_for_its_version_and_architecture(package):
    version = control_field(package, "Version")
    assert control_field(package, "Package") == "morax"
    assert control_field(package, "Architecture") == "amd64"
    assert package.name == f"morax_{version}_amd64.deb"


def test_package_depends_on_the_libraries_the_program_links(package):
    depends = [d.strip() for d in control_field(package, "Depends").split(",")]
    names = {d.split(" ")[0] for d in depends}
    assert {"libc6", "libstdc++6"} <= names
    assert all(re.fullmatch(r"[a-z0-9.+-]+ \(>= [^)]+\)", d) for d in depends), depends


def test_package_holds_the_program_and_the_page(installed_root):
    files = sorted(str(p.relative_to(installed_root)) for p in installed_root.rglob("*")
                   if p.is_file())
    assert files == ["usr/bin/morax", "usr/share/man/man1/morax.1"]
    assert (installed_root / "usr/share/man/man1/morax.1").read_bytes() == MAN_PAGE.read_bytes()


def test_installed_program_converts_a_fixture(installed_root, tmp_path):
    ged = (FIXTURES / "extract_families.ged").read_bytes()
    status, extract, log = convert(installed_root / "usr/bin/morax", ged, tmp_path / "run")
    assert status == 0
    assert extract == (FIXTURES / "extract_families.out").read_bytes()
    assert log == (FIXTURES / "extract_families.log").read_bytes()


def test_installed_program_shows_the_package_version(installed_root, package, tmp_path):
    done = subprocess.run([str(installed_root / "usr/bin/morax")], cwd=tmp_path, input=b"",
                          capture_output=True)
    major = control_field(package, "Version").split(".")[0]
    assert f"MORAX - version {major} - ".encode() in done.stdout


@pytest.mark.skipif(not CORPUS.is_dir(), reason="no corpus beside the worktree")
def test_installed_program_converts_a_corpus_file_as_the_build_does(installed_root, tmp_path):
    ged = (CORPUS / "kennedy.ged").read_bytes()
    installed = convert(installed_root / "usr/bin/morax", ged, tmp_path / "installed")
    built = convert(BUILD_DIR / "bin" / "morax", ged, tmp_path / "built")
    assert installed[0] == 0
    assert installed == built
