"""The Python tools of kestoanalyzer: corpus extraction, model building, evaluation, benchmarks.

One package, run from the repository root (or with the root on PYTHONPATH)
as ``python3 -m tools.<subpackage>.<module>``; the shell entry points
(tools/evaluate, bench/*/run) do that for you.
"""
