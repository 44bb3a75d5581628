"""Whole-process benchmarks of kestoanalyzer (bench/*/run are their entry points)."""
