#!/usr/bin/env bash
# errfold's reports as the programs that read them see them, each run with
# the recipe docs/editors.md gives it, on four builds (each a make in its own
# folder):
#   log:  a Makefile that prints a log made of the headers in places.txt,
#         each with two continuation lines and a line to drop, its line ends
#         LF and CR LF by turns; make succeeds
#   fail: examples/project as it is: three reports, make fails (status 2)
#   ok:   examples/project with UNITS=tiles: no report, make succeeds
#   none: a folder without a Makefile: make fails with no report
# The reader must show make's status, whatever errfold dropped, place each
# report at the file, line and column the tables give (places.txt,
# project-places.txt), give no place to a header errfold wrote as it came,
# and show make's own last lines (each a "text:" entry) when it failed
# with no report.
#   vim, nvim: headless, the page's :compiler line, :make, the quickfix
#              list and v:shell_error
#   emacs:     Emacs --batch: errfold.el, M-x errfold-compile RET RET, the
#              verdict the compilation ends with, next-error to each error
#   matcher:   the page's GitHub steps, run as the runner runs them, read by
#              npm's @rushstack/problem-matcher (installed globally); and the
#              page's VS Code task, run as VS Code runs it, read with
#              node's own RegExp
#   gnu-vim, gnu-nvim, gnu-emacs: the same with no file of errfold's, the
#              page's :set makeprg and M-x compile lines for --format=gnu
# The other forms go to their own consumers on the log's headers and on
# names and words that need encoding (see each below): github (npm's
# @actions/core), sarif (npm's @microsoft/sarif-multitool), gitlab (node).
# Usage: readers.sh vim|nvim|emacs|matcher|gnu-vim|gnu-nvim|gnu-emacs|github|sarif|gitlab
#        PROGRAM EDITORS_DIR [RUNNER...];
# RUNNER (an emulator, for instance) is put in front of PROGRAM.
# Exits 77, skipped, when the reader is not installed; under CI that fails.
set -u
reader=$1 program=$2 editors=$3
shift 3
form=
case $reader in gnu-*) form=gnu reader=${reader#gnu-} ;; esac
here=$(cd "$(dirname "$0")" && pwd)
readme=$here/../../docs/editors.md
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

missing() {
    echo "$reader: $1 is not installed"
    if [ -n "${CI:-}" ] && [ "$CI" != false ]; then echo "0 passed, 1 failed"; exit 1; fi
    exit 77
}
case $reader in
vim | nvim | emacs) command -v "$reader" >/dev/null || missing "$reader" ;;
gitlab) command -v node >/dev/null || missing node ;;
sarif)
    command -v node >/dev/null || missing node
    validator=$(npm root -g 2>/dev/null)/@microsoft/sarif-multitool/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool
    [ -x "$validator" ] || missing "npm's @microsoft/sarif-multitool"
    ;;
github)
    command -v node >/dev/null || missing node
    core=$(npm root -g 2>/dev/null)/@actions/core/lib/core.js
    [ -f "$core" ] || missing "npm's @actions/core"
    ;;
matcher)
    command -v node >/dev/null || missing node
    export NODE_PATH && NODE_PATH=$(npm root -g 2>/dev/null)
    node -e "require('@rushstack/problem-matcher')" 2>/dev/null || missing "npm's @rushstack/problem-matcher"
    ;;
*) echo "usage: readers.sh vim|nvim|emacs|matcher|gnu-vim|gnu-nvim|gnu-emacs|github|sarif|gitlab PROGRAM EDITORS_DIR [RUNNER...]" >&2; exit 2 ;;
esac

# errfold is found on PATH, as a user's shell finds it (with a runner, a
# script that runs it).
mkdir -p "$tmp/bin"
emulated=$([ $# = 0 ] || echo yes)
if [ $# = 0 ]; then
    ln -s "$program" "$tmp/bin/errfold"
else
    printf '#!/usr/bin/env bash\nexec %s"$@"\n' "$(printf '%q ' "$@" "$program")" >"$tmp/bin/errfold"
    chmod +x "$tmp/bin/errfold"
fi
export PATH=$tmp/bin:$PATH

# The headers of places.txt, and file names and words that each form must
# encode, each with two continuation lines: TABLE holds the headers with
# their places, LOG the log.
log_of_places() { # TABLE LOG
    {
        grep -v '^#' "$here/places.txt"
        printf '%s\n' 'a:b,c%d.src(f(line 3, column 2) error: 100%, sure: yes|a:b,c%d.src|2|2' \
            $'x\xe9 y.src(f(line 9, column 1) error: chyba \x9a\x81\x01|x\xe9 y.src|8|1' \
            '/usr/src/a b.src(f(line 4, column 1) error: "quoted" \\|/usr/src/a b.src|3|1' \
            'line 4, column 1 error: no file|||'
    } >"$1"
    while IFS='|' read -r header _; do
        printf '%s\r\n%s\n%s\n' "$header" $'50% of\r:,\t' 'did you mean b?'
    done <"$1" >"$2"
}

# --format=gitlab: strict UTF-8 and JSON, every field GitLab requires, the
# table's places, and fingerprints unique within the report (each report
# comes twice) and the same in a second run.
if [ "$reader" = gitlab ]; then
    log_of_places "$tmp/table" "$tmp/log"
    cat "$tmp/log" "$tmp/log" | errfold --format=gitlab >"$tmp/1.json"
    cat "$tmp/log" "$tmp/log" | errfold --format=gitlab >"$tmp/2.json"
    node - "$tmp/table" "$tmp/1.json" "$tmp/2.json" <<'JS' || { echo "0 passed, 1 failed"; exit 1; }
const fs = require('fs');
const [table, first, second] = process.argv.slice(2);
const read = (file) => JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(fs.readFileSync(file)));
const entries = read(first);
const fail = (why) => { console.log(`gitlab: ${why}`); process.exit(1); };
const severities = ['info', 'minor', 'major', 'critical', 'blocker'];
for (const e of entries) {
  if (typeof e.description !== 'string' || typeof e.check_name !== 'string' ||
      typeof e.fingerprint !== 'string' || !severities.includes(e.severity) ||
      typeof e.location?.path !== 'string' || !Number.isInteger(e.location?.lines?.begin) ||
      e.location.lines.begin < 1)
    fail(`an entry lacks a required field: ${JSON.stringify(e)}`);
}
const rows = fs.readFileSync(table, 'latin1').split('\n').filter(Boolean).map((row) => row.split('|'));
// é, 0xE9 in the table's file name, is the same letter in Windows-1250.
const want = rows.concat(rows).map(([, file, line]) => (file ? `${file}|${line}` : '-'));
const got = entries.map((e, i) => (want[i] === '-' ? '-' :
  `${e.location.path}|${e.location.lines.begin}`));
if (JSON.stringify(got) !== JSON.stringify(want)) fail(`places differ:\n${want.join('\n')}\n--\n${got.join('\n')}`);
const prints = entries.map((e) => e.fingerprint);
if (new Set(prints).size !== prints.length) fail('a fingerprint comes twice');
if (JSON.stringify(read(second).map((e) => e.fingerprint)) !== JSON.stringify(prints)) fail('fingerprints change between runs');
console.log(`gitlab: ${entries.length} entries with every required field at their places, fingerprints unique and stable\n1 passed, 0 failed`);
JS
    exit 0
fi

# --format=sarif: the validator's SARIF and GitHub rules find nothing to say
# (it takes a relative path; a leading / would be a switch to it), and each
# result lies at the table's place, in order; a report without one is a
# notification.
if [ "$reader" = sarif ]; then
    log_of_places "$tmp/table" "$tmp/log"
    cd "$tmp" && errfold --format=sarif <log >log.sarif
    # Without ICU, which a minimal system lacks, .NET needs to be told so.
    DOTNET_SYSTEM_GLOBALIZATION_INVARIANT=1 "$validator" validate --rule-kind "Sarif;Gh" log.sarif >said 2>&1
    if grep -E ': (error|warning) ' said || ! grep -q '^Analysis completed successfully' said; then
        cat said && echo "0 passed, 1 failed" && exit 1
    fi
    node - table log.sarif <<'JS' || { echo "0 passed, 1 failed"; exit 1; }
const fs = require('fs');
const [table, log] = process.argv.slice(2);
const run = JSON.parse(fs.readFileSync(log, 'utf8')).runs[0];
// The file's bytes, one character each, as the table is read.
const bytes = (uri) => uri.replace(/^file:\/\/(\/(?=.:))?/, '')
  .replace(/%([0-9A-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
const got = run.results.map(({ locations: [{ physicalLocation: p }] }) =>
  `${bytes(p.artifactLocation.uri)}|${p.region.startLine}|${p.region.startColumn}`);
const want = fs.readFileSync(table, 'latin1').split('\n').filter((row) => row && !row.endsWith('|||'))
  .map((row) => row.split('|').slice(1).join('|').replace(/\\/g, '/'));
const notes = run.invocations[0].toolExecutionNotifications.length;
const rows = fs.readFileSync(table, 'latin1').split('\n').filter(Boolean).length;
if (JSON.stringify(got) !== JSON.stringify(want) || got.length + notes !== rows) {
  console.log('sarif: places differ (want, got):\n' + want.join('\n') + '\n--\n' + got.join('\n'));
  process.exit(1);
}
console.log(`sarif: valid for SARIF and GitHub, ${got.length} results at their places, ${notes} notifications\n1 passed, 0 failed`);
JS
    exit 0
fi

# --format=github: each line as the Actions toolkit writes the same report
# with core.error(), byte for byte, on the headers of places.txt and on
# file names and words the encoding must take care of. The place is the
# table's; the message the header's words after it, less "error:", then
# each continuation line.
if [ "$reader" = github ]; then
    log_of_places "$tmp/table" "$tmp/log"
    errfold --format=github <"$tmp/log" >"$tmp/got"
    echo "status $?" >>"$tmp/got"
    node --input-type=module - "$core" "$tmp/table" "$tmp/got" <<'JS'
import fs from 'fs';
import { pathToFileURL } from 'url';
const [core, table, got] = process.argv.slice(2);
const { error } = await import(pathToFileURL(core));
let written = '';
process.stdout.write = (text) => { written += text; return true; };
for (const row of fs.readFileSync(table, 'latin1').split('\n').filter(Boolean)) {
  const [header, file, line, column] = row.split('|');
  const words = file ? header.replace(/^[^)]*\)\s*(?:error(?::\s*|$))?/, '') : header;
  error(`${words}\n50% of\r:,\t\ndid you mean b?`,
    file ? { file, startLine: Number(line), startColumn: Number(column) } : {});
}
const want = Buffer.from(written + 'status 0\n', 'latin1');
const ok = want.equals(fs.readFileSync(got));
if (!ok) fs.writeFileSync(got + '.want', want);
process.stderr.write(ok ? `github: ${want.toString().split('\n').length - 2} reports as @actions/core writes them\n1 passed, 0 failed\n` : 'github: errfold and @actions/core differ\n');
process.exitCode = ok ? 0 : 1;
JS
    status=$?
    [ $status = 0 ] || { diff "$tmp/got.want" "$tmp/got" | cat -A | head -20; echo "0 passed, 1 failed"; }
    exit $status
fi

# The log build runs in log/work, so that ../ leads somewhere. Each want
# file is the status, then one entry a report: FILE|LINE|COLUMN, or -
# without a place.
mkdir -p "$tmp/log/work"
printf 'all:\n\t@cat build.log\n' >"$tmp/log/work/Makefile"
echo "status 0" >"$tmp/log.want"
n=0
while IFS='|' read -r header file line column; do
    [[ -z $header || $header == \#* ]] && continue
    eol=$'\n' && ((n % 2)) && eol=$'\r\n'
    printf '%s' "Compiling unit $n$eol$header$eol    x := (a(line 3, column 9) + 1$eol    did you mean b?$eol"
    if [ -n "$file" ]; then echo "$file|$line|$column" >>"$tmp/log.want"; else echo - >>"$tmp/log.want"; fi
    n=$((n + 1))
done <"$here/places.txt" >"$tmp/log/work/build.log"
cp -R "$here/../../examples/project" "$tmp/fail"
cp -R "$here/../../examples/project" "$tmp/ok"
# Each place of the table is a real one: its word stands there in the file.
awk -F'|' -v dir="$tmp/fail" '!/^#/ && substr(lines(dir "/" $1, $2), $3, length($4)) != $4 {
        print "project-places.txt: no " $4 " at " $1 ":" $2 ":" $3; bad = 1 }
    function lines(f, n, l) { while (n-- > 0) getline l <f; close(f); return l }
    END { exit bad }' "$here/project-places.txt" || exit 1
{ echo "status 2" && grep -v '^#' "$here/project-places.txt" | cut -d'|' -f1-3; } >"$tmp/fail.want"
echo "status 0" >"$tmp/ok.want"
mkdir "$tmp/none"
printf '%s\n' "status 2" "text:errfold: make failed with exit status 2 and no report; its last 1 line:" \
    "text:make: *** No targets specified and no makefile found.  Stop." >"$tmp/none.want"
# Emacs visits each file of the log: it must have every line and column named.
[ "$reader" = emacs ] &&
    awk -F'|' 'NR > 1 && $1 != "-" { if ($2 > n[$1]) n[$1] = $2; if ($3 > c[$1]) c[$1] = $3 }
        END { for (f in n) print f "|" n[f] "|" c[f] }' "$tmp/log.want" |
    while IFS='|' read -r file lines width; do
        mkdir -p "$tmp/log/work/$(dirname "$file")"
        awk -v n="$lines" -v c="$width" 'BEGIN { while (n-- > 0) printf "%*s\n", c, "" }' >"$tmp/log/work/$file"
    done

read_build() { # CASE: runs the reader in the case's folder, writes CASE.got
    local case=$1 got=$tmp/$1.got
    case $reader in
    vim | nvim)
        # Vim shows a status only with a 'shellpipe' that keeps it; the log
        # build runs with the default, tee, whose status is always 0.
        local compiler shellpipe='set shellpipe=>%s\ 2>&1' editor=(vim)
        compiler=$(sed -n 's/^:\(compiler.*\)/\1/p' "$readme" | head -n 1)
        [ "$form" = gnu ] && compiler=$(sed -n 's/^:\(set makeprg=errfold\\ --format=gnu.*\)/\1/p' "$readme")
        [ "$reader" = nvim ] && editor=(nvim --headless)
        [ "$case" = log ] && shellpipe='set shellpipe&'
        "${editor[@]}" -N -u NONE -i NONE -n -es -c "let &rtp = '$editors,' . &rtp" -c "$compiler" \
            -c "$shellpipe" -c 'silent make' \
            -c "call writefile(['status ' . v:shell_error] + map(getqflist(), {_, e -> e.valid ? bufname(e.bufnr) . '|' . e.lnum . '|' . e.col : e.text =~# '^\\(errfold\\|make\\): \\(error: \\)\\@!' ? 'text:' . e.text : '-'}), '$got')" \
            -c 'qa!' </dev/null >/dev/null 2>&1
        ;;
    emacs)
        # Errors only: a line without a place is no error to compilation mode.
        grep -v '^-$' "$tmp/$case.want" >"$tmp/want" && mv "$tmp/want" "$tmp/$case.want"
        local command=
        [ "$form" = gnu ] && command=$(sed -n 's/^M-x compile RET \(errfold --format=gnu .*\) RET$/\1/p' "$readme")
        GOT=$got COMMAND=$command emacs -Q --batch -L "$editors" --eval "$(
            cat <<'EL'
(progn
  (let ((root default-directory) (command (getenv "COMMAND")) verdict)
    (add-hook 'compilation-finish-functions (lambda (_ message) (setq verdict message)))
    ;; The prompt is answered with an empty line, as RET RET does.
    (if (< 0 (length command))
        (compile command)
      (require 'errfold)
      (call-interactively 'errfold-compile))
    (while (not verdict)
      (accept-process-output nil 0.05))
    (setq standard-output (get-buffer-create "got"))
    (princ (cond ((string-prefix-p "finished" verdict) "status 0\n")
                 ((string-match "exited abnormally with code \\([0-9]+\\)" verdict)
                  (format "status %s\n" (match-string 1 verdict)))
                 (t verdict)))
    (with-current-buffer "*compilation*"
      (goto-char (point-min))
      (while (re-search-forward "^\\(errfold\\|make\\): .*" nil t)
        (unless (string-prefix-p "errfold: error: " (match-string 0))
          (princ (format "text:%s\n" (match-string 0))))))
    (condition-case nil
        (while t
          (next-error)
          (with-current-buffer (window-buffer)
            (princ (format "%s|%d|%d\n" (file-relative-name buffer-file-name root)
                           (line-number-at-pos) (1+ (current-column))))))
      (user-error nil))
    (with-current-buffer "got" (write-region nil nil (getenv "GOT")))))
EL
        )" <<<'' >/dev/null 2>"$tmp/err"
        ;;
    matcher)
        mkdir -p "$tmp/runner"
        node - "$editors/errfold-matcher.json" "$readme" "$got" "$here/../.." "$tmp/runner" "$emulated" <<'JS'
const fs = require('fs');
const { spawnSync } = require('child_process');
const [file, readme, got, source, runnerTemp, emulated] = process.argv.slice(2);
const text = fs.readFileSync(readme, 'utf8');
const matcher = JSON.parse(fs.readFileSync(file, 'utf8')).problemMatcher[0];
// The page's tasks.json gives VS Code this same pattern.
const shown = [...text.matchAll(/"regexp": (".*")/g)];
if (shown.length === 0 || shown.some((m) => JSON.parse(m[1]) !== matcher.pattern[0].regexp))
  throw new Error(readme + ' shows another pattern than ' + file);
const task = JSON.parse(text.match(/```json\n(\{\n  "version"[^]*?)```/)[1]).tasks[0];
// The GitHub steps in order, each one's run: a block or a line.
const steps = text.match(/```yaml\n([^]*?)```/)[1].split(/^(?=- )/m).map((step) => {
  const block = step.match(/^  run: \|\n((?: {4}.*\n)*)/m);
  return block ? block[1].replace(/^ {4}/gm, '') : `${step.match(/^  run: (.*)$/m)[1]}\n`;
});
// GitHub runs a step with shell: bash this way, in the workspace, where the
// checkout is; a folder a step adds to GITHUB_PATH is on PATH from the next
// step on, and the job stops at a step that failed. The steps that build
// errfold run for the first build only, whose install the others share;
// under an emulator, the program under test is not this machine's, so they
// do not run at all. VS Code spawns a process task's command with its
// arguments.
fs.symlinkSync(source, 'errfold-src');
const githubPath = `${runnerTemp}/path`;
const installed = fs.existsSync(githubPath);
if (!installed) fs.writeFileSync(githubPath, '');
let build;
steps.forEach((step, i) => {
  if ((emulated || installed) && /cmake /.test(step)) return;
  fs.writeFileSync('step.sh', step);
  const added = fs.readFileSync(githubPath, 'utf8').split('\n').filter(Boolean).reverse();
  const env = { ...process.env, RUNNER_TEMP: runnerTemp, GITHUB_PATH: githubPath,
    PATH: [...added, process.env.PATH].join(':') };
  build = spawnSync('bash', ['--noprofile', '--norc', '-eo', 'pipefail', 'step.sh'], { encoding: 'utf8', env });
  if (build.status !== 0 && i < steps.length - 1)
    throw new Error(`step ${i + 1} failed:\n${build.stdout}${build.stderr}`);
});
fs.unlinkSync('step.sh');
fs.unlinkSync('errfold-src');
const runs = [build, spawnSync(task.command, task.args, { encoding: 'utf8' })];
const [parsed] = require('@rushstack/problem-matcher').parseProblemMatchersJson([{ name: matcher.owner, ...matcher }]);
const re = new RegExp(task.problemMatcher.pattern.regexp);
const p = task.problemMatcher.pattern;
// The library takes each line with its newline, as a runner reads it.
const readers = [(line) => parsed.exec(line), (line) => {
  const m = re.exec(line.replace(/\n$/, ''));
  return m && { file: m[p.file], line: m[p.line], column: m[p.column] };
}];
// Each entry as GitHub's runner sees it (workflow commands are not output),
// with what VS Code sees where it differs.
const [github, vscode] = runs.map((run, i) => [`status ${run.status}`].concat(
  (run.stdout + run.stderr).split(/(?<=\n)/).filter((line) => line && !line.startsWith('::')).map((line) => {
    const place = readers[i](line);
    if (!place && /^(errfold|make): /.test(line)) return `text:${line.replace(/\n$/, '')}`;
    return place ? `${place.file}|${place.line}|${place.column}` : '-';
  })));
const entries = github.map((entry, i) => (entry === vscode[i] ? entry : `${entry} (VS Code: ${vscode[i]})`));
vscode.slice(github.length).forEach((entry) => entries.push(`(VS Code: ${entry})`));
fs.writeFileSync(got, entries.join('\n') + '\n');
JS
        ;;
    esac
}

failed=0
for case in log fail ok none; do
    dir=$tmp/$case
    [ "$case" = log ] && dir=$tmp/log/work
    (cd "$dir" && if [ "$case" = ok ]; then export UNITS=tiles; fi && read_build "$case")
    if cmp -s "$tmp/$case.want" "$tmp/$case.got"; then
        echo "$reader: $case build: status and every report as the build says ($(($(wc -l <"$tmp/$case.want") - 1)) entries)"
    else
        echo "$reader: $case build: status or places differ (want, got):"
        diff "$tmp/$case.want" "$tmp/$case.got"
        [ -s "$tmp/err" ] 2>/dev/null && grep -v '^Next locus\|^Compilation' "$tmp/err" | head -20
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "1 passed, 0 failed" && exit 0
echo "0 passed, 1 failed"
exit 1
