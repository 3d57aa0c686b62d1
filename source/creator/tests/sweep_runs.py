"""Running the program once for a background sweep (operator_sweep.py, property_sweep.py)
and what in its end and output makes a finding."""


def run_in(folder, command, env, timeout):
    """(status, stdout, stderr) of the command; status is "timeout" when it ran out of time."""
    import subprocess
    try:
        run = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=timeout)
        status, out, err = run.returncode, run.stdout, run.stderr
    except subprocess.TimeoutExpired as e:
        status, out, err = "timeout", e.stdout or b"", e.stderr or b""
    return status, out.decode(errors="replace"), err.decode(errors="replace")


def run_findings(status, out, err):
    """What went wrong in a run: its end, leaked guarded blocks, sanitizer reports."""
    findings = []
    if status != 0:
        findings.append("signal %d" % -status if isinstance(status, int) and status < 0
                        else "status %s" % status)
    if "Error Totblock" in out + err:
        findings.append("leaked blocks")
    if "Sanitizer" in err or "runtime error:" in err:
        findings.append("sanitizer report")
    return findings
